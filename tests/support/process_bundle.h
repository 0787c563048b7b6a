// A copy of a built executable in its own scratch directory, with the bundle in "assets/" and HOME
// inside, started as a child process whose output and exit status the test reads.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class Bundle {
public:
    explicit Bundle(const std::string& executable);
    std::string Asset(const std::string& name) const { return m_dir.File("assets/" + name); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    // Set in the child's environment on every start.
    void SetEnv(const std::string& name, const std::string& value) { m_env.emplace_back(name, value); }

    pid_t Start(const std::vector<std::string>& args, bool withDisplay = true);
    // Waits until the bundle's file `name` exists (a frame the child pictured, say) or the child has ended,
    // however long that takes on a busy machine; true when the file is there. The child is not reaped.
    bool WaitForFile(pid_t pid, const std::string& name) const;
    // Waits up to 90 seconds, then kills the child and fails the test.
    RunResult Wait(pid_t pid);
    RunResult Run(const std::vector<std::string>& args, bool withDisplay = true) { return Wait(Start(args, withDisplay)); }

private:
    TempDir m_dir;
    std::vector<std::pair<std::string, std::string>> m_env;
};
