/*
 * Builds the argument and environment arrays in the parent, then forks; the child redirects its
 * output, changes directory and executes. The pointer arrays refer into the string vectors, so
 * those must not be resized once the pointers are taken. The parent returns right after the fork
 * without waiting, which leaves reaping the pid to the caller.
 */
#include "support/child_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

extern char** environ;

namespace {

std::string EntryName(const char* entry)
{
    const char* equals = std::strchr(entry, '=');
    return equals ? std::string(entry, size_t(equals - entry)) : std::string(entry);
}

} // namespace

pid_t ChildStart_Run(const ChildStart& start)
{
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; e++) {
        std::string name = EntryName(*e);
        bool replaced = std::find(start.unset.begin(), start.unset.end(), name) != start.unset.end() ||
                        std::any_of(start.set.begin(), start.set.end(), [&](const auto& s) { return s.first == name; });
        if (!replaced)
            entries.push_back(*e);
    }
    // Adds only the last setting of a repeated name: A=1, B=2, A=3 gives the child B=2 and A=3.
    for (size_t i = 0; i < start.set.size(); i++) {
        const std::string& name = start.set[i].first;
        bool later = std::any_of(start.set.begin() + std::ptrdiff_t(i) + 1, start.set.end(),
                                 [&](const auto& s) { return s.first == name; });
        if (!later)
            entries.push_back(name + "=" + start.set[i].second);
    }
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = start.args;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Opening one path twice would give each stream its own offset and let them overwrite each
    // other; a single duplicated descriptor shares the offset.
    const bool sharedOutput = !start.err.empty() && start.err == start.out;

    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // From here on only calls that take no lock.
    if (!start.out.empty()) {
        int out = open(start.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0)
            _exit(126);
        if (sharedOutput && dup2(out, 2) < 0)
            _exit(126);
    }
    if (!start.err.empty() && !sharedOutput) {
        int err = open(start.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(err, 2) < 0)
            _exit(126);
    }
    if (start.directory != nullptr && chdir(start.directory) != 0)
        _exit(126);
    if (argv[0] != nullptr)
        execve(argv[0], argv.data(), envp.data());
    // Reached when execve fails, since it returns only then, or when args is empty.
    _exit(127);
}
