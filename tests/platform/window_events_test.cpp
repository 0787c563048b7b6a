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
#include "support/builtin_rows.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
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

// A key beyond ASCII: X gives its Latin-1 byte, which arrives negative. It is no key code (the event
// adds no key), and the character is its Latin-1 code point, so keyboard_lastchar and keyboard_string
// read the letter as UTF-8 rather than a code point 2^32 - 23 that no encoding holds.
TEST_F(WindowEventsTest, NonAsciiKeyTypesItsLatinOneLetter)
{
    Display* display = g_Window.display;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display, &low, &high);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    ASSERT_NE(map, nullptr);
    // A key code the server's keymap leaves empty, to carry the letters for this case.
    int spare = -1;
    for (int code = high; code >= low && spare < 0; code--) {
        bool empty = true;
        for (int i = 0; i < perCode; i++)
            empty = empty && map[(code - low) * perCode + i] == NoSymbol;
        if (empty)
            spare = code;
    }
    XFree(map);
    ASSERT_GE(spare, 0) << "no free key code in the server's keymap";

    Rows_Init();
    const struct {
        KeySym symbol;
        int32_t codePoint;
        const char* utf8;
    } cases[] = {{XK_eacute, 0xE9, "\xC3\xA9"}, {XK_ssharp, 0xDF, "\xC3\x9F"}, {XK_ydiaeresis, 0xFF, "\xC3\xBF"}};
    std::string typed;
    for (const auto& c : cases) {
        KeySym symbols[2] = {c.symbol, c.symbol};
        XChangeKeyboardMapping(display, spare, 2, symbols, 1);
        XSync(display, False);
        Runner_DrainWindowEvents(); // the MappingNotify
        XEvent press = {};
        press.xkey.type = KeyPress;
        press.xkey.display = display;
        press.xkey.window = g_Window.window;
        press.xkey.keycode = static_cast<unsigned int>(spare);
        press.xkey.time = 1000;
        Queue({press});
        Runner_DrainWindowEvents();
        IO_Update();
        typed += c.utf8;
        EXPECT_EQ(IO_GetLastChar(), c.codePoint) << c.utf8;
        EXPECT_EQ(Rows_Text("keyboard_lastchar"), c.utf8);
        EXPECT_EQ(Rows_Text("keyboard_string"), typed);
        EXPECT_EQ(IO_GetKey(), 0) << "a byte beyond ASCII is no key code";
    }
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display, spare, 2, none, 1);
    XSync(display, False);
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
