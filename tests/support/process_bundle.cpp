#include "support/process_bundle.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "support/child_start.h"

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
    ChildStart child;
    child.args.push_back(m_dir.File("vantrel"));
    child.args.insert(child.args.end(), args.begin(), args.end());
    child.set.emplace_back("HOME", m_dir.File("home"));
    child.set.insert(child.set.end(), m_env.begin(), m_env.end());
    // Mesa unloads its driver when the display closes; kept loaded, the driver's own leaks carry
    // its name and meet the suppression list.
    if (access(kMesaDriver, R_OK) == 0)
        child.set.emplace_back("LD_PRELOAD", kMesaDriver);
    if (!withDisplay)
        child.unset.push_back("DISPLAY");
    child.out = m_dir.File("out.txt");
    child.err = m_dir.File("err.txt");
    // Started from elsewhere, so the runner's own change of directory is what finds the bundle.
    child.directory = "/";
    return ChildStart_Run(child);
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
