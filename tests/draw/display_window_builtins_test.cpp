// Display and window builtins through the builtin table: fixed answers of this platform, the stored
// switches, the display reset, round trips through the window, and view mouse positions.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/rvalue.h"
#include "draw/display_window_builtins.h"
#include "gpu/graphics.h"
#include "gpu/camera.h"
#include "graphics_builtin_fixture.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "runner/frame_tick.h"
#include "runner/game_options.h"
#include "runner/run_state.h"

using DisplayWindowBuiltinsTest = GraphicsBuiltinTest;

TEST_F(DisplayWindowBuiltinsTest, FixedAnswersOfThisPlatform)
{
    // Where both columns hold the same name, the function is its own getter. display_test_all
    // merely fills the first column for getters that are paired with no setter here.
    const struct {
        const char* setter; // called first with 1: it must not change the answer
        const char* getter;
        double answer;
    } rows[] = {
        {"window_set_visible", "window_get_visible", 1},
        {"window_set_showborder", "window_get_showborder", 0},
        {"window_set_showicons", "window_get_showicons", 0},
        {"window_set_stayontop", "window_get_stayontop", 0},
        {"window_set_sizeable", "window_get_sizeable", 0},
        {"display_set_windows_alternate_sync", "display_set_windows_alternate_sync", 0},
        {"display_set_ui_visibility", "display_set_ui_visibility", 0},
        {"display_test_all", "display_get_colordepth", 32},
        {"display_test_all", "display_get_frequency", 60},
        {"display_test_all", "display_get_orientation", 0},
    };
    for (const auto& row : rows) {
        // Every row gets the same four arguments, however many the builtin reads, so one loop can
        // serve them all.
        Call(row.setter, {V_Real(1), V_Real(1), V_Real(1), V_Real(1)});
        EXPECT_EQ(Get(row.getter, {V_Real(1)}), row.answer) << row.getter;
    }
    EXPECT_EQ(Get("display_test_all", {V_Real(1), V_Real(1), V_Real(1), V_Real(1)}), 1);

    RValue rects;
    EXPECT_EQ(Call("window_get_visible_rects", {V_Real(0), V_Real(0), V_Real(10), V_Real(10)}, &rects), "<none>");
    // Stops the test before arr is read if the result is not an array. An empty array is expected
    // here, not an undefined value.
    ASSERT_EQ(rects.kind, VALUE_ARRAY);
    EXPECT_EQ(rects.arr->m_length, 0);
    RValue_Release(&rects);
}

TEST_F(DisplayWindowBuiltinsTest, StoredSwitchesAndTheirRanges)
{
    // Has to come before the loop below, which changes the stored method.
    EXPECT_EQ(Get("display_get_timing_method"), 1) << "method 1 before any set";
    // The order of the rows matters. 2 and -1 arrive while 0 is stored and read back 0, and 7
    // arrives while 1 is stored and reads back 1.
    const struct {
        double set, expected;
    } timing[] = {{0, 0}, {2, 0}, {-1, 0}, {1, 1}, {7, 1}};
    for (const auto& t : timing) {
        Call("display_set_timing_method", {V_Real(t.set)});
        EXPECT_EQ(Get("display_get_timing_method"), t.expected) << t.set;
    }

    // Levels are clamped to 0..1, so 3 becomes 1 and -1 becomes 0, and NaN ends as 0. 0.25 is
    // exact in a float, which lets the comparisons be for equality.
    const struct {
        double set, expected;
    } levels[] = {{3, 1}, {-1, 0}, {0.25, 0.25}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1, 1}};
    for (const auto& l : levels) {
        Call("draw_set_swf_aa_level", {V_Real(l.set)});
        EXPECT_EQ(Get("draw_get_swf_aa_level"), l.expected) << l.set;
        EXPECT_EQ(Draw_GetSwfAALevel(), float(l.expected));
    }
    Call("draw_enable_swf_aa", {V_Real(1)});
    EXPECT_TRUE(Draw_GetSwfAA());
    // Being nonzero is not enough to count as true: 0.4 switches the setting off again.
    Call("draw_enable_swf_aa", {V_Real(0.4)});
    EXPECT_FALSE(Draw_GetSwfAA());

    EXPECT_EQ(Get("display_get_sleep_margin"), 10) << "the default";
    Call("display_set_sleep_margin", {V_Real(25)});
    EXPECT_EQ(Get("display_get_sleep_margin"), 25);
    EXPECT_EQ(g_SleepMargin, 25);
    // The margin is a global, so the default is put back for whatever runs next.
    g_SleepMargin = 10;

    // Switched on first so that the call with 0 has something to change; the last call leaves it
    // on again.
    g_RunCommand.drawEventsEnabled = true;
    Call("draw_enable_drawevent", {V_Real(0)});
    EXPECT_FALSE(g_RunCommand.drawEventsEnabled);
    Call("draw_enable_drawevent", {V_Real(1)});
    EXPECT_TRUE(g_RunCommand.drawEventsEnabled);
}

TEST_F(DisplayWindowBuiltinsTest, DisplayChangesAnswerOneAndFreeEverySurface)
{
    const char* changes[] = {"display_set_size", "display_set_colordepth", "display_set_frequency", "display_set_all"};
    for (const char* change : changes) {
        // A fresh pair is needed on each pass because the change before it freed the previous one.
        // Two sizes are used to show that more than a single surface goes.
        int32_t a = Surface_Create(8, 8, -1), b = Surface_Create(16, 4, -1);
        ASSERT_TRUE(Surface_Exists(a) && Surface_Exists(b));
        EXPECT_EQ(Get(change, {V_Real(0), V_Real(0), V_Real(0), V_Real(0)}), 1) << change;
        EXPECT_FALSE(Surface_Exists(a)) << change;
        EXPECT_FALSE(Surface_Exists(b)) << change;
    }
}

TEST_F(DisplayWindowBuiltinsTest, DisplayResetReadsOnlyTheArgumentsGiven)
{
    // Starting with synchronisation on makes both outcomes visible: one argument leaves it on, and
    // a second argument of 0 turns it off.
    Graphics_SetVSync(true);
    g_GraphicsResetPending = false;
    Call("display_reset", {V_Real(0)});
    EXPECT_TRUE(g_Graphics.vsync) << "without its second argument the synchronisation stays";
    EXPECT_TRUE(g_GraphicsResetPending);
    Call("display_reset", {V_Real(0), V_Real(0)});
    EXPECT_FALSE(g_Graphics.vsync);
    // The flag is a global request for a reset, so it is withdrawn here rather than left for later
    // tests.
    g_GraphicsResetPending = false;
}

TEST_F(DisplayWindowBuiltinsTest, CaptionColourAndCursorRoundTrip)
{
    Call("window_set_caption", {V_String("Level 3")});
    RValue caption;
    Call("window_get_caption", {}, &caption);
    EXPECT_EQ(V_Text(caption), "Level 3");
    // The returned string holds a reference, which must be released before the same RValue
    // receives the next result.
    RValue_Release(&caption);
    // The direct function and the builtin have to share one caption, so text set through one is
    // read through the other.
    F_WindowSetCaption("direct");
    Call("window_get_caption", {}, &caption);
    EXPECT_EQ(V_Text(caption), "direct");
    RValue_Release(&caption);

    // Each spelling of the setter is read back through the other spelling of the getter, which
    // shows that both reach the same value. The colours differ in every byte, so swapped channels
    // would show.
    Call("window_set_colour", {V_Real(0x123456)});
    EXPECT_EQ(Get("window_get_color"), double(0x123456));
    Call("window_set_color", {V_Real(0xFF00AA)});
    EXPECT_EQ(Get("window_get_colour"), double(0xFF00AA));

    g_GameOptions.showCursor = true;
    Call("window_set_cursor", {V_Real(-3)});
    EXPECT_EQ(Get("window_get_cursor"), -3);
    Call("window_set_cursor", {V_Real(-23)});
    EXPECT_EQ(Get("window_get_cursor"), -3) << "a kind outside the table is ignored";
    // Puts the cursor back to kind 0 so that the one chosen above does not outlast the test.
    Call("window_set_cursor", {V_Real(0)});
}

TEST_F(DisplayWindowBuiltinsTest, PointerAndViewMousePositions)
{
    g_Window.hasFocus = true;
    Call("display_mouse_set", {V_Real(7), V_Real(9)});
    EXPECT_EQ(Get("display_mouse_get_x"), 7);
    EXPECT_EQ(Get("display_mouse_get_y"), 9);
    g_Window.hasFocus = false;

    View_InitTable();
    // The 320 x 240 and 640 x 480 rectangles give a factor of 2 on both axes, so the mouse at
    // (100, 50) is expected at (200, 100) in the view.
    View_Set(0, -1, -1, 0, 0, 320, 240, 0, 0, 640, 480, 0);
    g_Input.mouseX = g_Input.rawMouseX[0] = 100;
    g_Input.mouseY = g_Input.rawMouseY[0] = 50;
    // Window, client area and application surface all get the same size, so no scaling other than
    // the view's enters the result.
    g_WindowWidth = g_ClientWidth = 640;
    g_WindowHeight = g_ClientHeight = 480;
    const AppSurfaceState savedSurface = g_AppSurfaceState;
    g_AppSurfaceState = AppSurfaceState{640, 480, true, true};
    EXPECT_EQ(Get("window_view_mouse_get_x", {V_Real(0)}), 200);
    EXPECT_EQ(Get("window_view_mouse_get_y", {V_Real(0)}), 100);
    // Only view 0 was set up. Other indexes, negative and large ones included, answer 0 without
    // raising an error.
    for (double view : {-1.0, 1.0, 32.0, 40.0})
        EXPECT_EQ(Get("window_view_mouse_get_x", {V_Real(view)}), 0) << view;
    EXPECT_EQ(Get("window_mouse_get_x"), 100);
    EXPECT_EQ(Get("window_views_mouse_get_y"), 50) << "the window position without a room";
    // Views, surface state and mouse position are globals, so all of them are put back for the
    // tests that follow.
    View_InitTable();
    g_AppSurfaceState = savedSurface;
    g_Input.mouseX = g_Input.rawMouseX[0] = g_Input.mouseY = g_Input.rawMouseY[0] = 0;
}
