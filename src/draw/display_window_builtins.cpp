// Display and window builtins: thin wrappers over the window operations, with fixed answers where this
// platform has no display mode or window style to change.
#include "draw/display_window_builtins.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "data/builtin_result.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"

namespace {

// Holds 1 once method 0 was chosen and 0 for method 1, so the reported method starts at 1.
int32_t s_timingMethodFlag;
bool s_swfAA;
// Scripts can change it while antialiasing is off; the switch and the level are stored apart.
float s_swfAALevel = 1.0f;
// Stored for scripts only; nothing on this platform enforces them.
int32_t s_windowLimits[4] = {-1, -1, -1, -1};

// Answers 1 whatever comes of the reset, and resets the display at once, unlike
// DisplayResetWindow, which only marks a reset as pending.
void Result_Reset(RValue& result)
{
    BuiltinResult_Real(result, 1);
    Graphics_ResetDisplay();
}

// The natives share one signature: the result, two instances, the argument count and the
// arguments. Parameters a native does not use are left unnamed.
void GetDisplayWidth(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Display_GetWidth()); }
void GetDisplayHeight(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Display_GetHeight()); }
void GetColourDepth(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Graphics_GetColourDepth()); }
void GetFrequency(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Graphics_GetFrequency()); }
void GetOrientation(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Platform_GetDisplayOrientation()); }
// Each row keeps a native of its own (Row tells them apart) though several act alike.
template <int Row>
void ResultZero(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Answers for alternate sync and UI visibility, and for the border, icons, stay-on-top and
    // sizeable queries, so scripts always read those styles as off.
    BuiltinResult_Real(r, 0);
}

// Used where the fixed answer is yes: the test of a display mode, and whether the window is
// visible.
template <int Row>
void ResultOne(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(r, 1);
}

// The result is not written either, so the caller sees whatever it held before the call.
template <int Row>
void NoEffect(RValue&, CInstance*, CInstance*, int, RValue*)
{
}

// Serves the rows that set only the size, the colour depth or the frequency. Their arguments are
// not read: the display is reset and 1 is answered, but no new mode is applied.
template <int Row>
void DisplayReset(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    Result_Reset(r);
}

void DisplaySetAll(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The last two arguments change places on the way: a script's (1280, 720, 60, 32) arrives as
    // (1280, 720, 32, 60). The mode is set before the reset that follows.
    Graphics_SetDisplayMode(ZyGetInt32(a, 0), ZyGetInt32(a, 1), ZyGetInt32(a, 3), ZyGetInt32(a, 2));
    Result_Reset(r);
}

// Recorded with one argument but takes the vertical synchronisation as its second: without it the
// synchronisation stays as it is.
void DisplayResetWindow(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    // The count must be checked before the read, since a call with one argument has no second
    // value to look at.
    if (argc >= 2)
        Graphics_SetVSync(ZyGetBool(a, 1));
    // Only a flag is raised here, so the script that asked goes on running before the reset is
    // done.
    g_GraphicsResetPending = true;
}

void DisplayMouseX(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Display_GetMouseX()); }
void DisplayMouseY(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Display_GetMouseY()); }

void DisplayMouseSet(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Display_SetMousePosition(ZyGetInt32(a, 0), ZyGetInt32(a, 1));
}

void EnableDrawEvent(RValue&, CInstance*, CInstance*, int, RValue* a) { g_RunCommand.drawEventsEnabled = ZyGetBool(a, 0); }

void SetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t method = ZyGetInt32(a, 0);
    // Numbers other than 0 and 1 are ignored and leave the earlier choice. Method 0 stores 1 and
    // method 1 stores 0; GetTimingMethod turns it back with the same subtraction, so both must
    // change together.
    if (method == 0 || method == 1)
        s_timingMethodFlag = 1 - method;
}

void GetTimingMethod(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, 1 - s_timingMethodFlag); }
// The margin is stored as given, with no range check, so a negative number is kept too.
void SetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue* a) { g_SleepMargin = ZyGetInt32(a, 0); }
void GetSleepMargin(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, g_SleepMargin); }

void SetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetFullscreen(ZyGetBool(a, 0)); }
void GetFullscreen(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_GetFullscreen() ? 1 : 0); }
// Goes through the same function that native callers use, so a caption takes one path whoever sets
// it.
void SetCaption(RValue&, CInstance*, CInstance*, int, RValue* a) { F_WindowSetCaption(ZyGetString(a, 0)); }

void GetCaption(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const char* caption = Window_GetCaption();
    // A window without a caption reads as an empty string, so no null pointer reaches the string
    // result.
    RValue_SetString(&r, caption ? caption : "");
}

void SetCursor(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetCursor(ZyGetInt32(a, 0)); }
void GetCursor(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_GetCursor()); }
void WindowSetColour(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetColour(ZyGetUint32(a, 0)); }
void WindowGetColour(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_GetColour()); }

// Limit is the slot in s_windowLimits: 0 is the minimum width, 1 the maximum width, 2 the minimum
// height and 3 the maximum height. A slot holds -1 until a script sets it.
template <int Limit>
void SetLimit(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    s_windowLimits[Limit] = ZyGetInt32(a, 0);
}

void SetPosition(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetPosition(ZyGetInt32(a, 0), ZyGetInt32(a, 1)); }
void SetSize(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetSize(ZyGetInt32(a, 0), ZyGetInt32(a, 1)); }

void SetRectangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetRectangle(ZyGetInt32(a, 0), ZyGetInt32(a, 1), ZyGetInt32(a, 2), ZyGetInt32(a, 3));
}

void Centre(RValue&, CInstance*, CInstance*, int, RValue*) { Window_Centre(); }
void GetX(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_GetX()); }
void GetY(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_GetY()); }
void WindowGetWidth(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_GetWidth()); }
void WindowGetHeight(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_GetHeight()); }

// The four numbers are read as the builtin always did; this platform reports no visible rectangles.
void GetVisibleRects(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // Both bounds matter: argc keeps the loop from reading arguments that were not passed, and 4
    // ignores any extra ones. The converted values are dropped.
    for (int i = 0; i < argc && i < 4; i++)
        ZyGetInt32(a, i);
    ZyCreateArray(&r, Window_GetVisibleRects());
}

void MouseGetX(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_MouseX()); }
void MouseGetY(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Window_MouseY()); }
void MouseSet(RValue&, CInstance*, CInstance*, int, RValue* a) { Window_SetMousePosition(ZyGetInt32(a, 0), ZyGetInt32(a, 1)); }
// The script names the view in its first argument, while the ViewsMouse forms below take none and
// pass a fixed 0.
void ViewMouseGetX(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, View_MouseX(ZyGetInt32(a, 0))); }
void ViewMouseGetY(RValue& r, CInstance*, CInstance*, int, RValue* a) { BuiltinResult_Real(r, View_MouseY(ZyGetInt32(a, 0))); }
void ViewsMouseGetX(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Views_DeviceMouseX(0)); }
void ViewsMouseGetY(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, Views_DeviceMouseY(0)); }

void EnableSwfAA(RValue&, CInstance*, CInstance*, int, RValue* a) { s_swfAA = ZyGetBool(a, 0); }

void SetSwfAALevel(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    float level = ZyGetFloat(a, 0);
    // The test is written as "not above 0" so that a NaN also becomes 0. A level of -2 gives 0,
    // 1.5 gives 1, and 0.25 is kept, which holds the range that Draw_GetSwfAALevel promises.
    s_swfAALevel = !(level > 0.0f) ? 0.0f : level > 1.0f ? 1.0f : level;
}

void GetSwfAALevel(RValue& r, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(r, s_swfAALevel); }

}  // namespace

// Filled by position, so the order must match the members of DisplayWindowNatives exactly. The
// members share one type, so the compiler will not notice two swapped entries; a new row needs its
// native at the same place in both. The number in angle brackets only keeps otherwise equal
// natives distinct, except in SetLimit, where it chooses the slot.
const DisplayWindowNatives g_DisplayWindowNatives = {
    GetDisplayWidth, GetDisplayHeight, GetColourDepth, GetFrequency, GetOrientation, DisplayReset<0>,
    DisplayReset<1>, DisplayReset<2>, DisplaySetAll, ResultOne<0>, DisplayResetWindow, DisplayMouseX,
    DisplayMouseY, DisplayMouseSet, EnableDrawEvent, ResultZero<1>, ResultZero<2>, SetTimingMethod,
    GetTimingMethod, SetSleepMargin, GetSleepMargin,
    NoEffect<0>, ResultOne<1>, SetFullscreen, GetFullscreen, NoEffect<1>, ResultZero<3>, NoEffect<2>,
    ResultZero<4>, NoEffect<3>, ResultZero<5>, NoEffect<4>, ResultZero<6>, SetCaption, GetCaption, SetCursor,
    GetCursor, WindowSetColour, WindowGetColour, SetLimit<0>, SetLimit<1>, SetLimit<2>, SetLimit<3>, SetPosition, SetSize,
    SetRectangle, Centre, NoEffect<5>, GetX, GetY, WindowGetWidth, WindowGetHeight, GetVisibleRects, MouseGetX, MouseGetY,
    MouseSet, ViewMouseGetX, ViewMouseGetY, NoEffect<6>, ViewsMouseGetX, ViewsMouseGetY, NoEffect<7>,
    EnableSwfAA, SetSwfAALevel, GetSwfAALevel,
};

// These two getters are the way out of this unit for the stored switch and level, which are hidden
// in the unnamed namespace.
bool Draw_GetSwfAA()
{
    return s_swfAA;
}

float Draw_GetSwfAALevel()
{
    return s_swfAALevel;
}

void F_WindowSetCaption(const char* caption)
{
    Window_SetCaption(caption);
}
