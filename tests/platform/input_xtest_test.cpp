// Real input through the X server: XTest presses a key, clicks and turns the wheel over the game
// window, and the main loop's drain and one input update show them to the builtins.
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/input_state.h"
#include "platform/interaction_builtins.h"
#include "platform/window.h"
#include "runner/command_line.h"
#include "runner/run_state.h"
#include "runner/window_events.h"

namespace {

// An X server of this test's own: XTest moves the one pointer and focus of its server, which must not
// reach the windows of tests running beside it.
class PrivateXServer {
public:
    // A server that cannot start (no display free, a busy machine) gets a few more tries.
    bool Start()
    {
        for (int attempt = 0; attempt < 3; attempt++)
            if (StartOnce())
                return true;
        return false;
    }
    bool StartOnce()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        // Built before the fork: the child only closes, executes and exits.
        std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            // No reset when the probe below leaves: a server resetting on a busy machine refused the window's
            // connection that followed.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        // The server writes its display number once it accepts connections, then a newline in a write of
        // its own: the pipe stays open until that newline, since a server whose newline finds the pipe
        // closed stops with "Cannot write display number".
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
    ~PrivateXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            setenv("DISPLAY", m_previous.c_str(), 1);
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_previous;
};

class InputXTestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << "Xvfb did not start";
        g_LaunchOptions.record = g_LaunchOptions.playback = false;
        CreateDesktopWindow(160, 120);
        ASSERT_NE(g_Window.display, nullptr);
        int major = 0, minor = 0, event = 0, error = 0;
        ASSERT_TRUE(XTestQueryExtension(g_Window.display, &event, &error, &major, &minor)) << "the X server lacks XTest";
        // Wait until the window is viewable, so the pointer and the focus can go to it.
        for (int i = 0; i < 200; i++) {
            XWindowAttributes attributes;
            XGetWindowAttributes(g_Window.display, g_Window.window, &attributes);
            if (attributes.map_state == IsViewable)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XSync(g_Window.display, False);
        Runner_DrainWindowEvents();
        IO_Init();
        IO_Update();
        g_RunCommand.running = true;
    }
    void TearDown() override
    {
        IO_End();
        Window_Destroy();
        g_RunCommand.running = false;
    }
    PrivateXServer m_server;
};

TEST_F(InputXTestTest, KeyClickAndWheelReachTheFrameCopy)
{
    Display* display = g_Window.display;
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, g_Window.window, DefaultRootWindow(display), 20, 30, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, 0);
    XSync(display, False);
    XSetInputFocus(display, g_Window.window, RevertToParent, CurrentTime);
    XSync(display, False);

    KeyCode a = XKeysymToKeycode(display, XK_a);
    ASSERT_NE(a, 0);
    XTestFakeKeyEvent(display, a, True, 0);
    XTestFakeKeyEvent(display, a, False, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XTestFakeButtonEvent(display, 4, True, 0);
    XTestFakeButtonEvent(display, 4, False, 0);
    XSync(display, False);

    // The server sends the events when it next dispatches its input, which a busy machine delays: drained
    // as they arrive on the connection (the bound only catches a server that never sends them).
    for (int i = 0; i < 600 && !g_Input.live.wheelUp; i++) {
        Runner_DrainWindowEvents();
        if (!g_Input.live.wheelUp) {
            pollfd connection = {ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 100);
        }
    }
    Runner_DrainWindowEvents();
    IO_Update();
    EXPECT_TRUE(Keyboard_CheckPressed(65));
    EXPECT_TRUE(Keyboard_CheckReleased(65));
    EXPECT_FALSE(Keyboard_Check(65));
    EXPECT_STREQ(IO_GetKeyboardString(), "a");
    EXPECT_TRUE(Mouse_CheckButtonPressed(1, 0));
    EXPECT_TRUE(Mouse_CheckButtonReleased(1, 0));
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_EQ(IO_GetMouseLastButton(0), 1);
    EXPECT_EQ(g_Input.mouseX, 20);
    EXPECT_EQ(g_Input.mouseY, 30);
}

} // namespace
