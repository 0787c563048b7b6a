// Xvfb picks a free display number itself (-displayfd) and writes it once it accepts connections, so
// no display is guessed and no start-up is timed.
#include "support/private_x_server.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

bool PrivateXServer::Start()
{
    for (int attempt = 0; attempt < 3; attempt++)
        if (StartOnce())
            return true;
    return false;
}

bool PrivateXServer::StartOnce()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Built before the fork: the child only closes, executes and exits.
    std::string fd = std::to_string(fds[1]);
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        // No reset when the probe below leaves: a server resetting on a busy machine refused the
        // connection that followed.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", m_screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return false;
    }
    // The server writes its display number, then a newline in a write of its own: the pipe stays open
    // until that newline, since a server whose newline finds the pipe closed stops with "Cannot write
    // display number". A server that fails closes the pipe unwritten.
    std::string number;
    char c = 0;
    while (number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    std::string name = ":" + std::to_string(std::atoi(number.c_str()));
    Display* probe = c == '\n' && !number.empty() ? XOpenDisplay(name.c_str()) : nullptr;
    if (!probe) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return false;
    }
    XCloseDisplay(probe);
    const char* previous = std::getenv("DISPLAY");
    m_previous = previous ? previous : "";
    setenv("DISPLAY", name.c_str(), 1);
    return true;
}

PrivateXServer::~PrivateXServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        setenv("DISPLAY", m_previous.c_str(), 1);
    }
}
