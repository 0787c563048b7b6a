// The interaction builtin family's keyboard and mouse rows, and the keyboard and mouse builtins of
// the input module that it registers.
#include "platform/interaction_builtins.h"

#include "core/argument_getters.h"
#include "core/rvalue.h"
#include "core/run_switches.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "runner/high_score_builtins.h"
#include "runner/process_entry.h"
#include "script/builtin_table.h"

#define INTERACTION_BUILTIN(name) static void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

static void Result_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The shared test of keyboard_check and its pressed and released forms.
static bool Keyboard_Test(int key, bool (*test)(int32_t))
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < IO_KEY_COUNT && !any; k++)
            any = test(k);
        return key == 0 ? !any : any;
    }
    return key >= 2 && key < IO_KEY_COUNT && test(key);
}

bool Keyboard_Check(int key)
{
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

static bool Mouse_Test(int button, int device, bool (*test)(int32_t, int32_t))
{
    if (button == -1 || button == 0) {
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
    IO_KeyDownDirect(key);
    IO_CharInput(0, key);
}

INTERACTION_BUILTIN(F_KeyboardKeyRelease)
{
    (void)result;
    (void)argc;
    IO_KeyUpDirect(ZyGetInt32(args, 0));
}

INTERACTION_BUILTIN(F_KeyboardSetMap)
{
    (void)result;
    (void)argc;
    IO_SetKeyMap(ZyGetInt32(args, 0), ZyGetInt32(args, 1));
}

INTERACTION_BUILTIN(F_KeyboardGetMap)
{
    (void)argc;
    Result_Real(result, IO_MapKey(ZyGetInt32(args, 0)));
}

INTERACTION_BUILTIN(F_KeyboardUnsetMap)
{
    (void)result;
    (void)argc;
    (void)args;
    IO_ResetKeyMap();
}

INTERACTION_BUILTIN(F_KeyboardCheck)
{
    (void)argc;
    Result_Real(result, Keyboard_Check(ZyGetInt32(args, 0)) ? 1 : 0);
}

INTERACTION_BUILTIN(F_KeyboardCheckPressed)
{
    (void)argc;
    Result_Real(result, Keyboard_CheckPressed(ZyGetInt32(args, 0)) ? 1 : 0);
}

INTERACTION_BUILTIN(F_KeyboardCheckReleased)
{
    (void)argc;
    Result_Real(result, Keyboard_CheckReleased(ZyGetInt32(args, 0)) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseCheckButton)
{
    (void)argc;
    Result_Real(result, Mouse_CheckButton(ZyGetInt32(args, 0), 0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseCheckButtonPressed)
{
    (void)argc;
    Result_Real(result, Mouse_CheckButtonPressed(ZyGetInt32(args, 0), 0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseCheckButtonReleased)
{
    (void)argc;
    Result_Real(result, Mouse_CheckButtonReleased(ZyGetInt32(args, 0), 0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseWheelUp)
{
    (void)argc;
    (void)args;
    Result_Real(result, IO_WheelUp(0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_MouseWheelDown)
{
    (void)argc;
    (void)args;
    Result_Real(result, IO_WheelDown(0) ? 1 : 0);
}

INTERACTION_BUILTIN(F_KeyboardClear)
{
    (void)result;
    (void)argc;
    ProcessMessages();
    IO_ClearKey(ZyGetInt32(args, 0));
}

INTERACTION_BUILTIN(F_MouseClear)
{
    (void)result;
    (void)argc;
    ProcessMessages();
    int32_t button = ZyGetInt32(args, 0);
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
    ProcessMessages();
    IO_Clear();
}

// Registered without arguments, as games call it; the argument is read only when one is given.
INTERACTION_BUILTIN(F_DeviceMouseDbclickEnable)
{
    (void)result;
    if (argc > 0)
        g_Input.doubleClick = ZyGetBool(args, 0) ? 1 : 0;
}

// The dialog builtins title their boxes with the window caption.
void Interaction_RegisterFunctions()
{
    Window_SetCaption(g_GameHeader.displayName);
    Code_Function_Add("highscore_clear", F_HighscoreClear, 0, false);
    Code_Function_Add("highscore_add", F_HighscoreAdd, 2, false);
    Code_Function_Add("highscore_value", F_HighscoreValue, 1, false);
    Code_Function_Add("highscore_name", F_HighscoreName, 1, false);
    Code_Function_Add("draw_highscore", F_DrawHighscore, 4, false);
    Code_Function_Add("keyboard_get_numlock", F_InputNothing, 0, false);
    Code_Function_Add("keyboard_set_numlock", F_InputNothing, 1, false);
    Code_Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, false);
    Code_Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, false);
    Code_Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, false);
    Code_Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, false);
    Code_Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, false);
    Code_Function_Add("keyboard_check", F_KeyboardCheck, 1, false);
    Code_Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, false);
    Code_Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, false);
    Code_Function_Add("keyboard_check_direct", F_KeyboardCheck, 1, false);
    Code_Function_Add("mouse_check_button", F_MouseCheckButton, 1, false);
    Code_Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false);
    Code_Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1, false);
    Code_Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, false);
    Code_Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, false);
    if (GameData_NewFormat) {
        Code_Function_Add("keyboard_virtual_show", F_InputNothing, 4, false);
        Code_Function_Add("keyboard_virtual_hide", F_InputNothing, 0, false);
        Code_Function_Add("keyboard_virtual_status", F_InputNothing, 0, false);
        Code_Function_Add("keyboard_virtual_height", F_InputNothing, 0, false);
    }
    Code_Function_Add("keyboard_clear", F_KeyboardClear, 1, false);
    Code_Function_Add("mouse_clear", F_MouseClear, 1, false);
    Code_Function_Add("io_clear", F_IoClear, 0, false);
    Code_Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, false);
    Code_Function_Add("browser_input_capture", F_InputNothing, 1, false);
}
