// The GUI layer's size, raw mouse positions and their mapping into the GUI layer, the application-surface
// switches, and the device-mouse builtins under both their names. The settings are the room drawing's;
// these builtins only set and read them.
#include "net/gui_display_builtins.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "data/builtin_result.h"
#include "gpu/camera.h"
#include "platform/input_state.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"
#include "script/builtin_table.h"

namespace {

// Script handlers that convert their arguments, call the input, window or drawing code and mostly
// store one number as the result. The drawing settings are shared state: setters go through the
// RoomDrawState and AppSurface calls or write g_AppSurfaceRequests, while getters read
// g_GUISettings and g_AppSurfaceState. Pointer positions come in three forms, raw, mapped to the
// GUI layer and mapped to the room. The raw and GUI forms check the device number against this
// limit first; the room and button handlers pass it on as given.
constexpr int32_t RAW_MOUSE_DEVICES = 10;

// Accepts 0 to 9, so -1 and 10 are both refused before any position is looked up.
bool GuiDisplayBuiltins_DeviceValid(int32_t device)
{
    return device >= 0 && device < RAW_MOUSE_DEVICES;
}

void F_DisplayGetDpiX(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, Platform_GetDPIX());
}

void F_DisplayGetDpiY(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, Platform_GetDPIY());
}

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RoomDrawState_SetGUISize(ZyGetInt32(args, 0), ZyGetInt32(args, 1));
    BuiltinResult_Real(result, 0);
}

// Scales 1 and offsets unset unless given, by the number of arguments actually passed.
void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    float values[4] = {1.0f, 1.0f, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET};
    // Only arguments that were passed are read, and those past the fourth are ignored. A single
    // argument of 2 gives the values 2, 1, unset, unset.
    for (int i = 0; i < argc && i < 4; i++)
        values[i] = ZyGetFloat(args, i);
    RoomDrawState_SetGUIMaximise(values[0], values[1], values[2], values[3]);
}

// A negative GUI size follows the application surface, or the window while the surface is off.
void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, g_GUISettings.width >= 0 ? g_GUISettings.width : g_AppSurfaceState.width);
}

void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Decided apart from the width, so one may be a set size while the other follows the surface.
    // A size of 0 counts as set.
    BuiltinResult_Real(result, g_GUISettings.height >= 0 ? g_GUISettings.height : g_AppSurfaceState.height);
}

void F_DeviceMouseRawX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t device = ZyGetInt32(args, 0);
    // An invalid device answers 0, which a script can't tell from a real position of 0.
    BuiltinResult_Real(result, GuiDisplayBuiltins_DeviceValid(device) ? IO_GetRawMouseX(device) : 0);
}

void F_DeviceMouseRawY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t device = ZyGetInt32(args, 0);
    BuiltinResult_Real(result, GuiDisplayBuiltins_DeviceValid(device) ? IO_GetRawMouseY(device) : 0);
}

void F_DeviceMouseXToGui(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t device = ZyGetInt32(args, 0);
    // Returns without touching the result, so the caller's preset stays, unlike the raw handlers,
    // which answer 0.
    if (!GuiDisplayBuiltins_DeviceValid(device))
        return;
    float x = 0, y = 0;
    // The mapping takes and gives both axes at once; this handler uses x and drops y.
    Display_RawToGUI(float(IO_GetRawMouseX(device)), float(IO_GetRawMouseY(device)), &x, &y);
    // Rounds down to a whole GUI unit on both sides of zero: 10.7 gives 10 and -0.5 gives -1,
    // where a cast to int would give 0.
    BuiltinResult_Real(result, std::floor(x));
}

// The same mapping as for x, keeping the other axis; an invalid device again leaves the result as
// it was.
void F_DeviceMouseYToGui(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t device = ZyGetInt32(args, 0);
    if (!GuiDisplayBuiltins_DeviceValid(device))
        return;
    float x = 0, y = 0;
    Display_RawToGUI(float(IO_GetRawMouseX(device)), float(IO_GetRawMouseY(device)), &x, &y);
    BuiltinResult_Real(result, std::floor(y));
}

void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A number counts as true only above 0.5, so 1 switches drawing on and 0.5 itself switches it
    // off. The value goes into the requests record, not into the state that the getters here read.
    g_AppSurfaceRequests.drawEnabled = ZyGetReal(args, 0) > 0.5;
}

void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Graphics_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // Drops what the result held before the array takes its place.
    RValue_Release(&result);
    // The script gets two corners, not a corner and a size: left, top, right, bottom at indexes 0
    // to 3.
    ZyCreateArray(&result, 4, double(left), double(top), double(right), double(bottom));
}

// Uses the same 0.5 threshold as the draw switch, but goes through a call instead of setting a
// field.
void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AppSurface_Enable(ZyGetReal(args, 0) > 0.5);
}

// Answers from the surface's current state, not from the requests record.
void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, g_AppSurfaceState.enabled ? 1 : 0);
}

// The device-mouse builtins take the device first, then the button.
void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The input call wants the button first, so the arguments are swapped: device 0 and button 1
    // from the script become Mouse_CheckButton(1, 0).
    BuiltinResult_Real(result, Mouse_CheckButton(ZyGetInt32(args, 1), ZyGetInt32(args, 0)) ? 1 : 0);
}

void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Needs the same swap of device and button.
    BuiltinResult_Real(result, Mouse_CheckButtonPressed(ZyGetInt32(args, 1), ZyGetInt32(args, 0)) ? 1 : 0);
}

void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Swapped here as well; all three button handlers have to keep this order in step with the
    // input calls.
    BuiltinResult_Real(result, Mouse_CheckButtonReleased(ZyGetInt32(args, 1), ZyGetInt32(args, 0)) ? 1 : 0);
}

void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Both start at 0, so a conversion that writes nothing would be reported as 0.
    int32_t x = 0, y = 0;
    // The device's window position is turned into room coordinates for both axes in one call; only
    // x is kept.
    Views_DeviceWindowToRoom(ZyGetInt32(args, 0), &x, &y);
    BuiltinResult_Real(result, x);
}

void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t x = 0, y = 0;
    Views_DeviceWindowToRoom(ZyGetInt32(args, 0), &x, &y);
    // The y half of the same conversion.
    BuiltinResult_Real(result, y);
}

} // namespace

// Binds script names to the handlers above. Names sharing a handler, such as the two spellings of
// maximise or the Ombi and device_mouse forms, behave the same, so a change to one handler reaches
// each of its names.
void GuiDisplayBuiltins_Register()
{
    Code_Function_Add("display_get_dpi_x", F_DisplayGetDpiX, 0, false);
    Code_Function_Add("display_get_dpi_y", F_DisplayGetDpiY, 0, false);
    Code_Function_Add("display_set_gui_size", F_DisplaySetGuiSize, 2, false);
    Code_Function_Add("display_get_gui_width", F_DisplayGetGuiWidth, 0, false);
    Code_Function_Add("display_get_gui_height", F_DisplayGetGuiHeight, 0, false);
    Code_Function_Add("display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, false);
    Code_Function_Add("display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, false);
    Code_Function_Add("Ombi_MouseXRaw", F_DeviceMouseRawX, 1, false);
    Code_Function_Add("Ombi_MouseYRaw", F_DeviceMouseRawY, 1, false);
    Code_Function_Add("device_mouse_raw_x", F_DeviceMouseRawX, 1, false);
    Code_Function_Add("device_mouse_raw_y", F_DeviceMouseRawY, 1, false);
    Code_Function_Add("device_mouse_x_to_gui", F_DeviceMouseXToGui, 1, false);
    Code_Function_Add("device_mouse_y_to_gui", F_DeviceMouseYToGui, 1, false);
    Code_Function_Add("application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, false);
    Code_Function_Add("application_get_position", F_ApplicationGetPosition, 0, false);
    Code_Function_Add("application_surface_enable", F_ApplicationSurfaceEnable, 1, false);
    Code_Function_Add("application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, false);

    // These names take the device first, like their device_mouse twins further down.
    Code_Function_Add("Ombi_MouseCheckButton", F_DeviceMouseCheckButton, 2, false);
    Code_Function_Add("Ombi_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2, false);
    Code_Function_Add("Ombi_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2, false);
    Code_Function_Add("Ombi_MouseX", F_DeviceMouseX, 1, false);
    Code_Function_Add("Ombi_MouseY", F_DeviceMouseY, 1, false);
    Code_Function_Add("device_mouse_check_button", F_DeviceMouseCheckButton, 2, false);
    Code_Function_Add("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, false);
    Code_Function_Add("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, false);
    Code_Function_Add("device_mouse_x", F_DeviceMouseX, 1, false);
    Code_Function_Add("device_mouse_y", F_DeviceMouseY, 1, false);
}
