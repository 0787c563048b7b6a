// Tells a hung process from a slow one by what /proc shows of it, not by the clock: a hang leaves the
// process and everything it started blocked, with no CPU time used, however busy the machine is, while a
// slow process keeps running or waiting to run.
#pragma once
#include <sys/types.h>

struct ProcessWatch {
    unsigned long long ticks = 0; // CPU ticks of the process and its descendants at the last look
    int still = 0;                // looks in a row that found all of them blocked and no tick used
};

// One look at the process (and the processes its threads started, such as the leak scan at exit); true
// once `looks` looks in a row have found it stuck.
bool ProcessWatch_Stuck(ProcessWatch* watch, pid_t pid, int looks);
