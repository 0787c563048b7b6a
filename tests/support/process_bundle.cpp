#include "support/process_bundle.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {
const char kMesaDriver[] = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";
}

Bundle::Bundle(const std::string& executable)
{
    std::filesystem::copy_file(executable, m_dir.File("vantrel"));
    std::filesystem::create_directories(m_dir.File("home"));
    std::filesystem::create_directories(m_dir.File("assets"));
}

pid_t Bundle::Start(const std::vector<std::string>& args, bool withDisplay)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", m_dir.File("home").c_str(), 1);
        for (const auto& [name, value] : m_env)
            setenv(name.c_str(), value.c_str(), 1);
        if (!withDisplay)
            unsetenv("DISPLAY");
        // Mesa unloads its driver when the display closes; kept loaded, the driver's own leaks carry
        // its name and meet the suppression list.
        if (access(kMesaDriver, R_OK) == 0)
            setenv("LD_PRELOAD", kMesaDriver, 1);
        int out = open(m_dir.File("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(m_dir.File("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::string exe = m_dir.File("vantrel");
        std::vector<char*> argv{exe.data()};
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Started from elsewhere, so the runner's own change of directory is what finds the bundle.
        if (chdir("/") != 0)
            _exit(126);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

bool Bundle::WaitForFile(pid_t pid, const std::string& name) const
{
    for (;;) {
        if (std::filesystem::exists(File(name)))
            return true;
        siginfo_t info{};  // looked at, not reaped: Wait reads the status
        if (pid < 0 || waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid)
            return std::filesystem::exists(File(name));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

RunResult Bundle::Wait(pid_t pid)
{
    RunResult r;
    // A failed fork gives −1, and a kill of −1 would reach every process we may signal.
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return r;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the process did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadWholeFile(m_dir.File("out.txt"));
    r.err = ReadWholeFile(m_dir.File("err.txt"));
    return r;
}
