// xdotool as a child process, for tests that answer a dialog while the main thread waits in it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class XdoToolChild {
public:
    // Starts "xdotool <arguments>" on the display of DISPLAY, its output discarded.
    explicit XdoToolChild(const std::vector<std::string>& arguments);
    // Reaps the child, killing it first when it still runs.
    ~XdoToolChild();
    XdoToolChild(const XdoToolChild&) = delete;
    XdoToolChild& operator=(const XdoToolChild&) = delete;

    bool Started() const { return m_pid > 0; }
    // Whether the child has ended (reaped then); never waits.
    bool Finished();
    // Waits at most timeoutMs for the child to end: its exit status, or -1 when it had to be killed.
    int Reap(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

// The arguments that wait for the visible window titled exactly `title` and put it on xdotool's window
// stack, so that later commands of the same run act on it.
std::vector<std::string> XdoTool_FindWindow(const std::string& title);
// Press and release of button 1 at (x, y) of the found window, sent to it.
std::vector<std::string> XdoTool_Click(int x, int y);
// Types the text (letters, digits and spaces) into the found window; other steps may follow.
std::vector<std::string> XdoTool_Type(const std::string& text);
