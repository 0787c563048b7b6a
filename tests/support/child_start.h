// Starting a program from a test process, which may run threads of its own (a collector thread, a
// sound device, an earlier case's server). A child of a threaded process keeps every lock another
// thread held at the fork, held for good: one allocation or environment change there can wait forever.
// So everything the child needs is made before the fork, and the child only opens its output files,
// changes directory and executes.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct ChildStart {
    std::vector<std::string> args;                          // args[0] is the program's path
    std::vector<std::pair<std::string, std::string>> set;   // entries set in its environment, later ones winning
    std::vector<std::string> unset;                         // names taken out of it
    std::string out;                                        // standard output's file ("" keeps the test's)
    std::string err;                                        // standard error's file ("" keeps the test's; == out shares it)
    const char* directory = nullptr;                        // where it starts (null stays)
};

// The child's pid, or -1 when the fork failed. A child that cannot start ends with status 127 (126 when
// the directory or an output file could not be had).
pid_t ChildStart_Run(const ChildStart& start);
