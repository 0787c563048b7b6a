// The interaction builtin family's keyboard and mouse rows, and the keyboard and mouse builtins of
// the input module that it registers.
#include "platform/input_state.h"

#include <iterator>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "data/builtin_result.h"
#include "platform/dialog_builtins.h"
#include "platform/gesture.h"
#include "platform/splash_builtins.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "format/game_header.h"
#include "script/builtin_table.h"

// Implements the keyboard and mouse builtins and registers the interaction family from two tables.
// Checks go from a builtin through Keyboard_Test or Mouse_Test to the frame copy's accessors,
// while simulated key presses and releases go to the live copy. The clearing builtins process
// window messages before they clear. Registration runs in two calls, one per table, so that other
// rows can be added between them. The macro gives each builtin the same signature and leaves both
// instance parameters unnamed, so none of them can depend on the calling instance.
#define INTERACTION_BUILTIN(name) static void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// The shared test of keyboard_check and its pressed and released forms.
static bool Keyboard_Test(int key, bool (*test)(int32_t))
{
    // Codes 0 and 1 stand for no key and any key, so they are answered by a scan instead of a
    // lookup. With only key 65 down, 1 gives true, 0 gives false and 65 gives true.
    if (key == 0 || key == 1) {
        bool any = false;
        // The scan covers slots 0 and 1 too, and ends at the first hit.
        for (int32_t k = 0; k < IO_KEY_COUNT && !any; k++)
            any = test(k);
        // In the pressed and released forms, 0 means that no key has that edge in this frame; keys
        // may still be held.
        return key == 0 ? !any : any;
    }
    // Negative codes and codes from 256 up give false without reaching the accessor.
    return key >= 2 && key < IO_KEY_COUNT && test(key);
}

bool Keyboard_Check(int key)
{
    // The code is passed on as given, without IO_MapKey: the key map applies when a key event is
    // stored, not when it is queried.
    return Keyboard_Test(key, IO_KeyDown);
}

bool Keyboard_CheckPressed(int key)
{
    return Keyboard_Test(key, IO_KeyPressed);
}

bool Keyboard_CheckReleased(int key)
{
    return Keyboard_Test(key, IO_KeyReleased);
}

// Works as Keyboard_Test does, but with -1 for any and 0 for none, because 1 is already the left
// button.
static bool Mouse_Test(int button, int device, bool (*test)(int32_t, int32_t))
{
    if (button == -1 || button == 0) {
        // With only the right button down, -1 gives true, 0 gives false, 2 gives true and 1 gives
        // false. The device is not checked here; one out of range reads as no buttons, so button 0
        // then gives true.
        bool any = test(1, device) || test(2, device) || test(3, device);
        return button == -1 ? any : !any;
    }
    return button >= 1 && button <= IO_MOUSE_BUTTONS && test(button, device);
}

bool Mouse_CheckButton(int button, int device)
{
    return Mouse_Test(button, device, IO_MouseDown);
}

bool Mouse_CheckButtonPressed(int button, int device)
{
    return Mouse_Test(button, device, IO_MousePressed);
}

bool Mouse_CheckButtonReleased(int button, int device)
{
    return Mouse_Test(button, device, IO_MouseReleased);
}

// Builtins with nothing to do on this platform; those with a result leave it as the caller set it.
INTERACTION_BUILTIN(F_InputNothing)
{
    (void)result;
    (void)argc;
    (void)args;
}

INTERACTION_BUILTIN(F_KeyboardKeyPress)
{
    (void)result;
    (void)argc;
    int32_t key = ZyGetInt32(args, 0);
    // A press is two events, the key going down and the character it types, so both are raised
    // here. They write the live copy, so the checks, which read the frame copy, see the key only
    // after the next roll-over.
    IO_KeyDownDirect(key);
    // The key code itself serves as the character, with 0 in place of a keysym.
    IO_CharInput(0, key);
}

INTERACTION_BUILTIN(F_KeyboardKeyRelease)
{
    (void)result;
    (void)argc;
    // The code is mapped at the time of this call. If 65 was pressed and then mapped to 66,
    // releasing 65 acts on 66 and not on the key that went down.
    IO_KeyUpDirect(ZyGetInt32(args, 0));
}

INTERACTION_BUILTIN(F_KeyboardSetMap)
{
    (void)result;
    (void)argc;
    // The first argument is the key that arrives, the second the key it is stored as.
    IO_SetKeyMap(ZyGetInt32(args, 0), ZyGetInt32(args, 1));
}

INTERACTION_BUILTIN(F_KeyboardGetMap)
{
    (void)argc;
    BuiltinResult_Real(result, IO_MapKey(ZyGetInt32(args, 0)));
}

INTERACTION_BUILTIN(F_KeyboardUnsetMap)
{
    (void)result;
    (void)argc;
    (void)args;
    // Takes no key: the whole map is reset, not a single entry.
    IO_ResetKeyMap();
}

INTERACTION_BUILTIN(F_KeyboardCheck)
{
    (void)argc;
    BuiltinResult_Real(result, Keyboard_Check(ZyGetInt32(args, 0)) ? 1 : 0);
}

INTERACTION_BUILTIN(F_KeyboardCheckPressed)
{
    (void)argc;
    BuiltinResult_Real(result, Keyboard_CheckPressed(ZyGetInt32(args, 0)) ? 1 : 0);
}

INTERACTION_BUILTIN(F_KeyboardCheckReleased)
{
    (void)argc;
    BuiltinResult_Real(result, Keyboard_CheckReleased(ZyGetInt32(args, 0)) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseCheckButton)
{
    (void)argc;
    // Device 0 is the one that the window's mouse events feed.
    BuiltinResult_Real(result, Mouse_CheckButton(ZyGetInt32(args, 0), 0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseCheckButtonPressed)
{
    (void)argc;
    BuiltinResult_Real(result, Mouse_CheckButtonPressed(ZyGetInt32(args, 0), 0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseCheckButtonReleased)
{
    (void)argc;
    BuiltinResult_Real(result, Mouse_CheckButtonReleased(ZyGetInt32(args, 0), 0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseWheelUp)
{
    (void)argc;
    (void)args;
    BuiltinResult_Real(result, IO_WheelUp(0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseWheelDown)
{
    (void)argc;
    (void)args;
    BuiltinResult_Real(result, IO_WheelDown(0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_KeyboardClear)
{
    (void)result;
    (void)argc;
    // Messages are processed first, so that events already waiting arrive before the clear and
    // cannot set the key again just after it.
    ProcessMessages();
    IO_ClearKey(ZyGetInt32(args, 0));
}

INTERACTION_BUILTIN(F_MouseClear)
{
    (void)result;
    (void)argc;
    ProcessMessages();
    int32_t button = ZyGetInt32(args, 0);
    // Here -1 means all three buttons, as in the checks. The value 0 has no such meaning: it goes
    // on as a button number, which is out of range and therefore ignored.
    if (button == -1) {
        for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; b++)
            IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}

INTERACTION_BUILTIN(F_IoClear)
{
    (void)result;
    (void)argc;
    (void)args;
    // The same order as in keyboard_clear: waiting events first, then the clear.
    ProcessMessages();
    IO_Clear();
}

// Registered without arguments, as games call it; the argument is read only when one is given.
INTERACTION_BUILTIN(F_DeviceMouseDbclickEnable)
{
    (void)result;
    // A call without an argument leaves the setting unchanged.
    if (argc > 0)
        g_Input.doubleClick = ZyGetBool(args, 0) ? 1 : 0;
}

// One builtin to register: the name scripts call, its function and the argument count declared for
// it.
struct InteractionRow {
    const char* name;
    BuiltinFunction function;
    int32_t argumentCount;
    // When set, the row is left out for games whose data is not in the new format.
    bool newFormatOnly;
};

// The family in its order of registration, up to the runner's high-score rows.
static const InteractionRow INTERACTION_ROWS[] = {
    {"splash_set_caption", F_SplashSetCaption, 1, false},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1, false},
    {"splash_set_border", F_SplashSetBorder, 1, false},
    {"splash_set_size", F_SplashSetSize, 2, false},
    {"splash_set_adapt", F_SplashSetAdapt, 1, false},
    {"splash_set_top", F_SplashSetTop, 1, false},
    {"splash_set_color", F_SplashSetColor, 1, false},
    {"splash_set_main", F_SplashSetMain, 1, false},
    {"splash_set_scale", F_SplashSetScale, 1, false},
    {"splash_set_cursor", F_SplashSetCursor, 1, false},
    {"splash_set_interrupt", F_SplashSetInterrupt, 1, false},
    {"splash_set_stop_key", F_SplashSetStopKey, 1, false},
    {"splash_set_stop_mouse", F_SplashSetStopMouse, 1, false},
    {"splash_show_video", F_SplashShowVideo, 2, false},
    {"splash_show_image", F_SplashShowImage, 2, false},
    {"splash_show_text", F_SplashShowText, 2, false},
    {"show_image", F_ShowImage, 3, false},
    {"show_video", F_ShowVideo, 3, false},
    {"show_text", F_ShowText, 4, false},
    {"show_message", F_ShowMessage, 1, false},
    {"show_question", F_ShowQuestion, 1, false},
    {"show_message_async", F_ShowMessageAsync, 1, false},
    {"show_question_async", F_ShowQuestionAsync, 1, false},
    {"show_error", F_ShowError, 2, false},
    {"show_info", F_ShowInfo, 0, false},
    {"load_info", F_LoadInfo, 1, false},
};

// The family's rows after the runner's high-score rows.
static const InteractionRow INTERACTION_INPUT_ROWS[] = {
    {"get_integer", F_GetInteger, 2, false},
    {"get_integer_async", F_GetIntegerAsync, 2, false},
    {"get_string", F_GetString, 2, false},
    {"get_string_async", F_GetStringAsync, 2, false},
    {"get_login_async", F_GetLoginAsync, 2, false},
    {"get_open_filename", F_GetFileName, 2, false},
    {"get_save_filename", F_GetFileName, 2, false},
    {"get_open_filename_ext", F_GetFileName, 4, false},
    {"get_save_filename_ext", F_GetFileName, 4, false},
    {"keyboard_get_numlock", F_InputNothing, 0, false},
    {"keyboard_set_numlock", F_InputNothing, 1, false},
    {"keyboard_key_press", F_KeyboardKeyPress, 1, false},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1, false},
    {"keyboard_set_map", F_KeyboardSetMap, 2, false},
    {"keyboard_get_map", F_KeyboardGetMap, 1, false},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0, false},
    {"keyboard_check", F_KeyboardCheck, 1, false},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, false},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1, false},
    {"keyboard_check_direct", F_KeyboardCheck, 1, false},
    {"mouse_check_button", F_MouseCheckButton, 1, false},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, false},
    {"mouse_wheel_up", F_MouseWheelUp, 0, false},
    {"mouse_wheel_down", F_MouseWheelDown, 0, false},
    {"keyboard_virtual_show", F_InputNothing, 4, true},
    {"keyboard_virtual_hide", F_InputNothing, 0, true},
    {"keyboard_virtual_status", F_InputNothing, 0, true},
    {"keyboard_virtual_height", F_InputNothing, 0, true},
    {"keyboard_clear", F_KeyboardClear, 1, false},
    {"mouse_clear", F_MouseClear, 1, false},
    {"io_clear", F_IoClear, 0, false},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, false},
    {"browser_input_capture", F_InputNothing, 1, false},
};

// Adds the rows in table order. The format is tested here and not at each call, so
// GameData_NewFormat must have its final value before registration; a skipped row's name is not
// added at all.
static void Interaction_AddRows(const InteractionRow* rows, size_t count)
{
    for (size_t k = 0; k < count; k++)
        if (!rows[k].newFormatOnly || GameData_NewFormat)
            Code_Function_Add(rows[k].name, rows[k].function, rows[k].argumentCount, false);
}

// The dialog builtins title their boxes with the window caption.
void Interaction_RegisterFunctions()
{
    // Reads the display name from the game header, so the header must be filled in before this
    // runs.
    Window_SetCaption(g_GameHeader.displayName);
    Interaction_AddRows(INTERACTION_ROWS, std::size(INTERACTION_ROWS));
}

void Interaction_RegisterInputFunctions()
{
    Interaction_AddRows(INTERACTION_INPUT_ROWS, std::size(INTERACTION_INPUT_ROWS));
    // The gesture builtins depend on the same condition as the keyboard_virtual rows and follow
    // the whole table.
    if (GameData_NewFormat)
        Gesture_RegisterFunctions();
}
