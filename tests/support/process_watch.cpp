// A process's progress read from /proc: its CPU ticks and whether any of its threads can run.
#include "support/process_watch.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>

namespace {

struct Progress {
    unsigned long long ticks = 0;
    bool runnable = false;
};

// Adds to the totals, so the recursion sums a process tree into one Progress that must start
// zeroed.
void AddProgress(pid_t pid, Progress* progress)
{
    char path[96];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    if (FILE* file = std::fopen(path, "r")) {
        char line[1024];
        size_t n = std::fread(line, 1, sizeof line - 1, file);
        std::fclose(file);
        line[n] = '\0';
        // After the command's closing parenthesis: the state, then user and system time as fields 14 and 15.
        char state = 0;
        unsigned long long user = 0, system = 0;
        // A command name may hold parentheses itself, so the last one ends it: in "7 (a) b) S" the
        // state is S.
        const char* rest = std::strrchr(line, ')');
        if (rest != nullptr &&
            std::sscanf(rest + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state, &user, &system) == 3) {
            progress->ticks += user + system;
            // Uninterruptible sleep (D), usually a disk wait, counts as slow, not as hung.
            progress->runnable = progress->runnable || state == 'R' || state == 'D';
        }
    }
    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    DIR* tasks = opendir(path);
    if (tasks == nullptr)
        return;
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        // A thread's list holds just the children it started, so every task is walked.
        std::snprintf(path, sizeof path, "/proc/%d/task/%.20s/children", int(pid), task->d_name);
        if (FILE* file = std::fopen(path, "r")) {
            int child = 0;
            while (std::fscanf(file, "%d", &child) == 1)
                AddProgress(pid_t(child), progress);
            std::fclose(file);
        }
    }
    closedir(tasks);
}

} // namespace

bool ProcessWatch_Stuck(ProcessWatch* watch, pid_t pid, int looks)
{
    Progress now;
    AddProgress(pid, &now);
    // For a blocked tree steady at 40 ticks and looks of 2, a fresh watch counts 0, 1, 2 and
    // returns true on the third look. A change in the sum, even a fall when a child exits,
    // restarts the count.
    watch->still = now.runnable || now.ticks != watch->ticks ? 0 : watch->still + 1;
    watch->ticks = now.ticks;
    return watch->still >= looks;
}
