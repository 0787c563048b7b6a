// xdotool as a child process: started with fork and execvp, reaped within a bounded wait.
#include "support/xdotool_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

XdoToolChild::XdoToolChild(const std::vector<std::string>& arguments)
{
    // The list is built before fork, so the child need not allocate while another thread's heap
    // lock may be held. Its pointers borrow from `arguments`, which outlives the exec call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xdotool"));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp("xdotool", argv.data());
        // Reached only when exec failed. _exit skips the parent's exit handlers and buffered
        // output copied by fork; Reap then returns 127.
        _exit(127);
    }
}

XdoToolChild::~XdoToolChild()
{
    if (m_pid > 0)
        Reap(0);
}

bool XdoToolChild::Finished()
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The pid may be reused once reaped, so it is forgotten; a later Reap returns the stored
    // status.
    m_pid = -1;
    return true;
}

int XdoToolChild::Reap(int timeoutMs)
{
    if (m_pid <= 0)
        return m_status;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // Polling comes before the deadline check, so even Reap(0) collects the status of a child
        // that has already ended.
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= end) {
            kill(m_pid, SIGKILL);
            // Blocks until the killed child is gone, leaving no zombie.
            waitpid(m_pid, &status, 0);
            m_status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    return m_status;
}

std::vector<std::string> XdoTool_FindWindow(const std::string& title)
{
    // The name is a regular expression; the anchors keep "Shop" from matching "Shop 2".
    return {"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"};
}

std::vector<std::string> XdoTool_Click(int x, int y)
{
    // "%1" is the first window on the stack, so a search must precede these arguments in the same
    // run.
    return {"mousemove", "--window", "%1", std::to_string(x), std::to_string(y), "click", "--window", "%1", "1"};
}

// As key strokes: "type" would take every later argument for text to type.
std::vector<std::string> XdoTool_Type(const std::string& text)
{
    std::vector<std::string> steps = {"key", "--window", "%1", "--delay", "5"};
    // Each character becomes its own key name: "a b" gives "a", "space", "b".
    for (char c : text)
        steps.push_back(c == ' ' ? std::string("space") : std::string(1, c));
    return steps;
}
