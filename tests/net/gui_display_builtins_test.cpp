// The GUI-layer, raw-mouse and application-surface builtins against the room drawing's state they set
// and read, and the device-mouse builtins' argument order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/array.h"
#include "core/rvalue.h"
#include "net/gui_display_builtins.h"
#include "net/net_setup.h"
#include "platform/input_state.h"
#include "gpu/camera.h"
#include "platform/window.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Calls display, mouse and application-surface builtins by their script names and compares them
// with the global state behind them. A test writes g_AppSurfaceState, g_GUIInverse or g_Input
// directly, calls a builtin through Call or Real, and then checks the result or the settings it
// changed. Because that state is shared by the whole process, SetUp registers the functions and
// saves copies, and TearDown puts the copies back and frees the function table.
class GuiDisplayBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices_RegisterFunctions();
        RoomDrawState_ResetGUI();
        m_surface = g_AppSurfaceState;
        m_requests = g_AppSurfaceRequests;
        m_inverse = g_GUIInverse;
        m_input = g_Input;
    }
    void TearDown() override
    {
        g_AppSurfaceState = m_surface;
        g_AppSurfaceRequests = m_requests;
        g_GUIInverse = m_inverse;
        g_Input = m_input;
        RoomDrawState_ResetGUI();
        Code_Function_Free();
    }
    // The result (Builtin_Unwritten when the builtin left it alone); the caller releases it.
    static RValue Call(const char* name, std::vector<RValue> args = {})
    {
        return Builtin_CallKeeping(name, std::move(args));
    }
    static double Real(const char* name, std::vector<RValue> args = {})
    {
        RValue result = Call(name, std::move(args));
        // A result that is not a real becomes -12345, a value no test expects, so a builtin that
        // gave nothing cannot pass for one that returned 0.
        double x = RValue_Kind(&result) == VALUE_REAL ? result.real : -12345.0;
        RValue_Release(&result);
        return x;
    }
    AppSurfaceState m_surface;
    AppSurfaceRequests m_requests;
    Matrix m_inverse;
    InputModule m_input;
};

TEST_F(GuiDisplayBuiltins, GuiSizeFollowsTheSurfaceUntilSet)
{
    // With no GUI size set, the getters fall back to the size of the surface.
    g_AppSurfaceState.width = 800;
    g_AppSurfaceState.height = 600;
    EXPECT_EQ(Real("display_get_gui_width"), 800);
    EXPECT_EQ(Real("display_get_gui_height"), 600);
    EXPECT_EQ(Real("display_set_gui_size", {V_Real(320), V_Real(180)}), 0);
    EXPECT_EQ(Real("display_get_gui_width"), 320);
    EXPECT_EQ(Real("display_get_gui_height"), 180);
    EXPECT_FALSE(g_GUISettings.maximise);

    // Maximising drops the size; the arguments given set scales and offsets in order, the rest keep
    // their defaults (scale 1, offsets unset).
    RValue unset = Call("display_set_gui_maximise", {V_Real(2), V_Real(3), V_Real(10)});
    EXPECT_TRUE(Builtin_GivesUndefined(unset));
    EXPECT_TRUE(g_GUISettings.maximise);
    EXPECT_EQ(g_GUISettings.width, -1);
    EXPECT_EQ(g_GUISettings.maximiseScaleX, 2.0f);
    EXPECT_EQ(g_GUISettings.maximiseScaleY, 3.0f);
    EXPECT_EQ(g_GUISettings.maximiseX, 10.0f);
    EXPECT_EQ(g_GUISettings.maximiseY, GUI_OFFSET_UNSET);
    // The other spelling, called without arguments: the scales and offsets of the call before must
    // not survive it.
    Call("display_set_gui_maximize", {});
    EXPECT_EQ(g_GUISettings.maximiseScaleX, 1.0f);
    EXPECT_EQ(g_GUISettings.maximiseX, GUI_OFFSET_UNSET);
    // Maximising reset the stored width to -1, so the surface's 800 is reported again and not the
    // 320 set earlier.
    EXPECT_EQ(Real("display_get_gui_width"), 800);
}

TEST_F(GuiDisplayBuiltins, RawPositionsAndTheirGuiMapping)
{
    g_Input.rawMouseX[3] = 100;
    g_Input.rawMouseY[3] = 50;
    // Half scale with an offset: gui = raw / 2 - 7.25, then floored.
    g_GUIInverse = Matrix{{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -7.25f, 3.0f, 0, 1}};
    EXPECT_EQ(Real("device_mouse_raw_x", {V_Real(3)}), 100);
    EXPECT_EQ(Real("Ombi_MouseYRaw", {V_Real(3)}), 50);
    // 100 * 0.5 - 7.25 = 42.75, floored to 42; for y, 50 * 0.5 + 3 = 28 exactly.
    EXPECT_EQ(Real("device_mouse_x_to_gui", {V_Real(3)}), 42);
    EXPECT_EQ(Real("device_mouse_y_to_gui", {V_Real(3)}), 28);
    float x = 0, y = 0;
    Display_RawToGUI(100, 50, &x, &y);
    // The C++ function keeps the fraction; only the script builtins floor it.
    EXPECT_EQ(x, 42.75f);
    EXPECT_EQ(y, 28.0f);

    // Devices outside 0..9: raw positions 0, the GUI mapping leaves the result alone.
    for (double device : {-1.0, 10.0}) {
        EXPECT_EQ(Real("device_mouse_raw_x", {V_Real(device)}), 0) << device;
        RValue left = Call("device_mouse_x_to_gui", {V_Real(device)});
        EXPECT_TRUE(Builtin_GivesUndefined(left)) << device;
    }
}

TEST_F(GuiDisplayBuiltins, ApplicationSurfaceSwitches)
{
    AppSurface_Init(640, 360);
    EXPECT_EQ(Real("application_surface_is_enabled"), 1);
    g_AppSurfaceState.width = 1280; // resized since
    // The switch takes a real and turns it into a yes or no: 0.4 counts as off and 0.6 as on.
    Call("application_surface_enable", {V_Real(0.4)});
    EXPECT_EQ(Real("application_surface_is_enabled"), 0);
    // Taken from the surface's width when it is switched off, not from the 640 it was set up with.
    EXPECT_EQ(g_AppSurfaceRequests.restoreWidth, 1280) << "the size it comes back with";
    Call("application_surface_enable", {V_Real(0.6)});
    EXPECT_EQ(Real("application_surface_is_enabled"), 1);

    Call("application_surface_draw_enable", {V_Real(0)});
    EXPECT_FALSE(g_AppSurfaceRequests.drawEnabled);
    Call("application_surface_draw_enable", {V_Real(1)});
    EXPECT_TRUE(g_AppSurfaceRequests.drawEnabled);

    RValue position = Call("application_get_position");
    ASSERT_EQ(RValue_Kind(&position), VALUE_ARRAY);
    EXPECT_EQ(position.arr->m_length, 4);
    // The result is an array the test now owns, so it has to be released.
    RValue_Release(&position);
}

TEST_F(GuiDisplayBuiltins, DeviceButtonsTakeTheDeviceFirst)
{
    IO_Clear();
    // The second index is the script's button number less one: button 1 is index 0.
    g_Input.frame.mouseDown[2][0] = true; // the left button held on device 2
    EXPECT_EQ(Real("device_mouse_check_button", {V_Real(2), V_Real(1)}), 1);
    // The same two numbers the other way round. A builtin that mixed up its arguments would look
    // at device 2, button 1, which is held, and give 1.
    EXPECT_EQ(Real("Ombi_MouseCheckButton", {V_Real(1), V_Real(2)}), 0) << "device 1, button 2";
    EXPECT_EQ(Real("device_mouse_check_button", {V_Real(0), V_Real(1)}), 0);
    IO_Clear();
}

} // namespace
