// Real input through the X server: XTest presses a key, clicks and turns the wheel over the game
// window, and the main loop's drain and one input update show them to the builtins.
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <poll.h>
#include <thread>

#include "platform/input_state.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "runner/command_line.h"
#include "runner/run_state.h"
#include "runner/window_events.h"
#include "support/private_x_server.h"

namespace {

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
