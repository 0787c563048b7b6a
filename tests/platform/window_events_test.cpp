// The X event pump on a real window: buttons, auto-repeat, F11, resize and the close request.
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/input_state.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "runner/run_state.h"
#include "runner/window_events.h"

namespace {

class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDesktopWindow(64, 48);
        ASSERT_NE(g_Window.display, nullptr);
        // Let the map and focus events of the new window go by.
        XSync(g_Window.display, False);
        Runner_DrainWindowEvents();
        IO_Clear();
        // The first roll-over fills the live copy from the frame copy; have it behind us.
        IO_Update();
        g_RunCommand.running = true;
    }
    void TearDown() override
    {
        Window_Destroy();
        IO_Clear();
        g_RunCommand.running = false;
        g_GameHeader.infoFlags = 0;
    }
    // Queues the events (first one first) on the window's own queue.
    static void Queue(std::vector<XEvent> events)
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            XPutBackEvent(g_Window.display, &*it);
    }
    static XEvent Button(int type, unsigned int button)
    {
        XEvent e = {};
        e.xbutton.type = type;
        e.xbutton.display = g_Window.display;
        e.xbutton.window = g_Window.window;
        e.xbutton.button = button;
        e.xbutton.x = 10;
        e.xbutton.y = 20;
        return e;
    }
    static XEvent Key(int type, KeySym symbol, Time time)
    {
        XEvent e = {};
        e.xkey.type = type;
        e.xkey.display = g_Window.display;
        e.xkey.window = g_Window.window;
        e.xkey.keycode = XKeysymToKeycode(g_Window.display, symbol);
        e.xkey.time = time;
        return e;
    }
};

TEST_F(WindowEventsTest, XButtonsMapToRunnerButtons)
{
    struct Case {
        unsigned int xButton;
        int runnerIndex; // index into mouseDown, -1 for the wheel or none
    };
    const Case cases[] = {{1, 0}, {2, 2}, {3, 1}};
    for (const Case& c : cases) {
        IO_Clear();
        Queue({Button(ButtonPress, c.xButton)});
        Runner_DrainWindowEvents();
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(g_Input.live.mouseDown[i], i == c.runnerIndex) << "X button " << c.xButton;
        EXPECT_EQ(g_Input.live.mouseX, 10);
        EXPECT_EQ(g_Input.live.mouseY, 20);
        Queue({Button(ButtonRelease, c.xButton)});
        Runner_DrainWindowEvents();
        EXPECT_TRUE(g_Input.live.mouseReleased[c.runnerIndex]);
    }
    IO_Clear();
    Queue({Button(ButtonPress, 4), Button(ButtonPress, 5), Button(ButtonPress, 5), Button(ButtonPress, 6)});
    Runner_DrainWindowEvents();
    EXPECT_EQ(g_Input.live.wheelUp, 1);
    EXPECT_EQ(g_Input.live.wheelDown, 1);
    EXPECT_EQ(g_Input.live.mouseButton, 0) << "the wheel is no button";
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(g_Input.live.mouseDown[i]) << "X button 6 is ignored";
}

TEST_F(WindowEventsTest, AutoRepeatPairIsDropped)
{
    int a = IO_TranslateKeysym(XK_a, 'a');
    Queue({Key(KeyPress, XK_a, 100)});
    Runner_DrainWindowEvents();
    ASSERT_TRUE(g_Input.live.keyDown[a]);
    g_Input.live.keyPressed[a] = 0;
    // Release and press at the same time: the auto-repeat, neither counts.
    Queue({Key(KeyRelease, XK_a, 200), Key(KeyPress, XK_a, 200)});
    Runner_DrainWindowEvents();
    EXPECT_TRUE(g_Input.live.keyDown[a]);
    EXPECT_FALSE(g_Input.live.keyReleased[a]);
    EXPECT_FALSE(g_Input.live.keyPressed[a]);
    EXPECT_EQ(XPending(g_Window.display), 0);
    // A release with nothing after it is a real release and does not wait for another event.
    Queue({Key(KeyRelease, XK_a, 300)});
    Runner_DrainWindowEvents();
    EXPECT_FALSE(g_Input.live.keyDown[a]);
    EXPECT_TRUE(g_Input.live.keyReleased[a]);
    // A release followed by a press at another time is two key events.
    IO_Clear();
    Queue({Key(KeyPress, XK_a, 400), Key(KeyRelease, XK_a, 500), Key(KeyPress, XK_a, 501)});
    Runner_DrainWindowEvents();
    EXPECT_TRUE(g_Input.live.keyReleased[a]);
    EXPECT_TRUE(g_Input.live.keyDown[a]);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "aa");
}

TEST_F(WindowEventsTest, F11TogglesFullScreenOnlyWithHeaderBit7)
{
    g_GameHeader.infoFlags = 0;
    Queue({Key(KeyPress, XK_F11, 1)});
    Runner_DrainWindowEvents();
    EXPECT_FALSE(Window_GetFullscreen());
    g_GameHeader.infoFlags = HEADER_FLAG_F11_TOGGLES;
    Queue({Key(KeyPress, XK_F11, 2)});
    Runner_DrainWindowEvents();
    EXPECT_TRUE(Window_GetFullscreen());
    Queue({Key(KeyPress, XK_F11, 3)});
    Runner_DrainWindowEvents();
    EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(WindowEventsTest, ResizeIsReportedAndCloseRequestStopsTheLoop)
{
    testing::internal::CaptureStdout();
    XEvent configure = {};
    configure.xconfigure.type = ConfigureNotify;
    configure.xconfigure.window = g_Window.window;
    configure.xconfigure.width = 100;
    configure.xconfigure.height = 70;
    XEvent unchanged = configure;
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = g_Window.window;
    close.xclient.message_type = g_Window.protocolsAtom;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(g_Window.deleteAtom);
    XEvent otherMessage = close; // another client's message that happens to carry the atom's value
    otherMessage.xclient.message_type = XInternAtom(g_Window.display, "VANTREL_OTHER", False);
    Queue({configure, unchanged, otherMessage});
    Runner_DrainWindowEvents();
    EXPECT_TRUE(g_RunCommand.running);
    Queue({close});
    Runner_DrainWindowEvents();
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Window Size w=100 h=70\nWindow closed\n");
    EXPECT_EQ(g_Window.width, 100);
    EXPECT_FALSE(g_RunCommand.running);
}

// The size comes from the game file; one the X protocol cannot carry (its 16-bit fields wrap 65536 to 0)
// must still give a window, not an X error that ends the process.
TEST(WindowCreateDeathTest, SizesOutsideTheProtocolRangeStillMakeAWindow)
{
    const int32_t sizes[][2] = {{65536, 48}, {64, 131072}, {0x7fffffff, 0x7fffffff}, {0, -5}};
    for (const auto& size : sizes) {
        EXPECT_EXIT(
            {
                CreateDesktopWindow(size[0], size[1]);
                bool made = g_Window.window != 0;
                if (made)
                    XSync(g_Window.display, False);
                Window_Destroy();
                _exit(made ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << size[0] << "x" << size[1];
    }
}

} // namespace
