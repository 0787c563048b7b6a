// A resized window shows the whole room picture scaled into it, through the real tick: the window made
// smaller or larger by window_set_size or from outside (another X client), with and without the kept
// aspect. The harness room fills its 1024 × 768 application surface with one colour; the window colour
// shows only in the bars that the kept aspect leaves, and the mouse maps through the same rectangle.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "built_game_fixture.h"
#include "game_fixture.h"
#include "gpu/graphics.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "runner/frame_tick.h"
#include "runner/run_state.h"
#include "runner/window_events.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/private_x_server.h"
#include "gpu/window_size.h"

namespace {

enum class Resize { Builtin, FromOutside };
// What follows the resize: nothing; the room started again; the back buffer sized back to the surface, as
// a room switch sizes it to a room whose view ports span 1024 × 768.
enum class Then { Nothing, RoomRestart, BackBufferToPorts };

struct ScaleCase {
    const char* name;
    Resize how;
    int32_t w, h;
    bool keepAspect;
    Then then;
    int32_t left, top, right, bottom; // where the picture lands, right and bottom exclusive
};

// 1024 × 768 is 4:3: in 1280 × 800 it is 1066.7 wide from x 106.7, so it covers the pixels 107 to 1172;
// in 800 × 800 it is 600 high from y 100.
// The rows run in order on one window, each from the size the row before left.
const ScaleCase kCases[] = {
    {"smaller, same aspect", Resize::Builtin, 800, 600, true, Then::Nothing, 0, 0, 800, 600},
    {"smaller, then the room again", Resize::Builtin, 960, 720, true, Then::RoomRestart, 0, 0, 960, 720},
    {"wider from outside", Resize::FromOutside, 1280, 800, true, Then::Nothing, 107, 0, 1173, 800},
    {"taller from outside, bars above and below", Resize::FromOutside, 800, 800, true, Then::Nothing, 0, 100, 800, 700},
    {"wider, bars at the sides", Resize::Builtin, 1280, 800, true, Then::Nothing, 107, 0, 1173, 800},
    {"smaller from outside, then the room again", Resize::FromOutside, 640, 480, true, Then::RoomRestart, 0, 0, 640,
        480},
    {"wider from outside, stretched without the kept aspect", Resize::FromOutside, 1280, 800, false, Then::Nothing, 0,
        0, 1280, 800},
    {"smaller, stretched without the kept aspect", Resize::Builtin, 900, 500, false, Then::Nothing, 0, 0, 900, 500},
    {"smaller, the back buffer sized to the ports", Resize::Builtin, 800, 600, true, Then::BackBufferToPorts, 0, 0,
        800, 600},
    {"wider, then the room again", Resize::Builtin, 1280, 800, true, Then::RoomRestart, 107, 0, 1173, 800},
};

constexpr uint32_t BAR_COLOUR = 0x183048;

// Ticks until the game has made `frames` more steps, the window's events read before each as the main
// loop reads them.
void Tick(int32_t frames)
{
    int64_t until = g_RunCommand.stepCount + frames;
    while (g_RunCommand.stepCount < until) {
        XSync(g_Window.display, False);
        Runner_DrainWindowEvents();
        Run_Tick();
    }
}

// The builtin's result as a number.
double CallBuiltin(const char* name, std::vector<RValue> arguments)
{
    RValue result = Builtin_Call(name, std::move(arguments));
    return result.kind == VALUE_REAL ? result.real : -1e9;
}

void ResizeTo(const ScaleCase& c)
{
    if (c.how == Resize::Builtin) {
        CallBuiltin("window_set_size", {Real(c.w), Real(c.h)});
        return;
    }
    // Another client of the server, as a window manager or xdotool would be.
    Display* outside = XOpenDisplay(nullptr);
    ASSERT_NE(outside, nullptr);
    XResizeWindow(outside, g_Window.window, unsigned(c.w), unsigned(c.h));
    XSync(outside, False);
    XCloseDisplay(outside);
}

void WindowScaleRows()
{
    const uint32_t room = 0xFF000000u | HARNESS_ROOM_COLOUR, bar = 0xFF000000u | BAR_COLOUR;
    for (const ScaleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        g_Graphics.keepAspect = c.keepAspect;
        ResizeTo(c);
        Tick(3);
        if (c.then == Then::RoomRestart)
            CallBuiltin("room_restart", {});
        if (c.then == Then::BackBufferToPorts)
            Graphics_SetBackBufferSize(1024, 768);
        Tick(3);
        ASSERT_EQ(g_Graphics.width, c.w);
        ASSERT_EQ(g_Graphics.height, c.h);
        // Just inside each corner of the rectangle the room shows; just outside it, where there is a
        // window pixel, the bar does.
        for (auto [x, y] : {std::pair{c.left, c.top}, {c.right - 1, c.top}, {c.left, c.bottom - 1},
                 {c.right - 1, c.bottom - 1}, {(c.left + c.right) / 2, (c.top + c.bottom) / 2}})
            EXPECT_EQ(GameHarness::WindowPixel(x, y), room) << "inside at " << x << "," << y;
        for (auto [x, y] : {std::pair{c.left - 2, c.top}, {c.right + 1, c.bottom - 1}, {c.left, c.top - 2},
                 {c.right - 1, c.bottom + 1}})
            if (x >= 0 && y >= 0 && x < c.w && y < c.h) {
                EXPECT_EQ(GameHarness::WindowPixel(x, y), bar) << "outside at " << x << "," << y;
            }
        // The window pixel at the rectangle's centre is the room's centre, its top-left the room's origin;
        // the GUI layer, as large as the surface, lies over the picture the same way.
        IO_SetLiveMousePosition((c.left + c.right) / 2, (c.top + c.bottom) / 2);
        Tick(1);
        EXPECT_NEAR(Views_DeviceMouseX(0), 512, 1);
        EXPECT_NEAR(Views_DeviceMouseY(0), 384, 1);
        EXPECT_NEAR(CallBuiltin("device_mouse_x_to_gui", {Real(0)}), 512, 1);
        EXPECT_NEAR(CallBuiltin("device_mouse_y_to_gui", {Real(0)}), 384, 1);
        IO_SetLiveMousePosition(c.left, c.top);
        Tick(1);
        EXPECT_EQ(Views_DeviceMouseX(0), 0);
        EXPECT_EQ(Views_DeviceMouseY(0), 0);
        EXPECT_NEAR(CallBuiltin("device_mouse_x_to_gui", {Real(0)}), 0, 1);
        EXPECT_NEAR(CallBuiltin("device_mouse_y_to_gui", {Real(0)}), 0, 1);
    }
}

// A window of other tests on the same server could cover part of this one, whose pixels are then not
// its own: the rows run in a child on a server of their own, which outlives the child's display.
void WindowScaleAlone()
{
    setenv("VANTREL_FRAME_WAIT", "0", 1);
    Window_SetColour(BAR_COLOUR);
    GameHarness game;
    game.UseWindow();
    ASSERT_TRUE(game.Start()) << game.Output();
    WindowScaleRows();
    game.Stop();
}

const bool s_windowScaleAlone =
    RegisterAloneCase("WindowScaleAlone", "TheRows", WindowScaleAlone, __FILE__, __LINE__);

TEST(WindowScale, ThePictureFillsTheScaledRectangleAndTheMouseMapsThroughIt)
{
    if (RunningAlone())
        GTEST_SKIP() << "the parent's case";
    PrivateXServer server("1600x1200x24");
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    EXPECT_TRUE(RunAlone("WindowScaleAlone.*"));
}

} // namespace
#endif
