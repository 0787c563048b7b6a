// The gamepad builtins: pads, their values, thresholds, mappings and the hardware mapping database.
#include "platform/platform_setup.h"

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "platform/gamepad.h"
#include "platform/gamepad_database.h"
#include "platform/gamepad_mapping.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Gives scripts their view of the gamepad table and the mapping database. A handler for one pad
// takes the index from its first argument, looks the pad up and writes to result; an index with no
// pad yields a default value, a message text or no change. Setters write straight into the pad's
// fields, and a changed mapping takes effect when the device update next fills the pad.
// GAMEPAD_ROWS ties script names to handlers, and Gamepad_RegisterFunctions registers them before
// it fills the database and opens the devices.
#define GAMEPAD_BUILTIN(name) \
    static void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
                     [[maybe_unused]] RValue* args)

static void GamepadBuiltin_ResultBool(RValue& result, bool value)
{
    BuiltinResult_Real(result, value ? 1.0 : 0.0);
    result.kind = VALUE_BOOL;
}

// Takes a memory-manager block of text as the result.
static void GamepadBuiltin_ResultOwnedText(RValue& result, char* text)
{
    // The text must be stored in the result before the block is freed on the next line; a null
    // block gives an empty string.
    RValue_SetString(&result, text ? text : "");
    MemoryManager::Free(text);
}

// Null when the index in the first argument has no pad, so every caller tests the pointer before
// using it.
static CGamepad* Pad(RValue* args) { return Gamepad_At(ZyGetInt32(args, 0)); }

GAMEPAD_BUILTIN(F_GamepadIsSupported) { BuiltinResult_Real(result, 1.0); }

GAMEPAD_BUILTIN(F_GamepadGetDeviceCount) { BuiltinResult_Real(result, g_GamepadCount); }

GAMEPAD_BUILTIN(F_GamepadIsConnected)
{
    CGamepad* pad = Pad(args);
    BuiltinResult_Real(result, pad && pad->connected ? 1.0 : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadGetDescription)
{
    CGamepad* pad = Pad(args);
    RValue_SetString(&result, pad ? pad->description : "");
}

GAMEPAD_BUILTIN(F_GamepadGetButtonThreshold)
{
    CGamepad* pad = Pad(args);
    BuiltinResult_Real(result, pad ? pad->buttonThreshold : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadSetButtonThreshold)
{
    double value = ZyGetReal(args, 1);
    // The range is tested before the pad is looked up, so a bad value raises the error even when
    // the index has no pad. Both 0 and 1 are accepted.
    if (value < 0.0 || value > 1.0) {
        RaiseError("Button threshold is outside the accepted range");
        return;
    }
    if (CGamepad* pad = Pad(args))
        pad->buttonThreshold = float(value);
}

GAMEPAD_BUILTIN(F_GamepadGetAxisDeadzone)
{
    CGamepad* pad = Pad(args);
    BuiltinResult_Real(result, pad ? pad->axisDeadZone : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadSetAxisDeadzone)
{
    double value = ZyGetReal(args, 1);
    if (value < 0.0 || value > 1.0) {
        RaiseError("Axis dead zone is outside the accepted range");
        return;
    }
    if (CGamepad* pad = Pad(args))
        pad->axisDeadZone = float(value);
}

GAMEPAD_BUILTIN(F_GamepadButtonCount)
{
    CGamepad* pad = Pad(args);
    // A pad object keeps its arrays while nothing is plugged in, so the connected flag is tested
    // too and a disconnected pad reports 0. The axis and hat counts follow the same rule.
    BuiltinResult_Real(result, pad && pad->connected ? pad->buttonCount : 0);
}

GAMEPAD_BUILTIN(F_GamepadAxisCount)
{
    CGamepad* pad = Pad(args);
    BuiltinResult_Real(result, pad && pad->connected ? pad->axisCount : 0);
}

GAMEPAD_BUILTIN(F_GamepadHatCount)
{
    CGamepad* pad = Pad(args);
    BuiltinResult_Real(result, pad && pad->connected ? pad->hatCount : 0);
}

GAMEPAD_BUILTIN(F_GamepadButtonCheck)
{
    BuiltinResult_Real(result, Gamepad_ButtonHeld(ZyGetInt32(args, 0), ZyGetInt32(args, 1)) ? 1.0 : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadButtonCheckPressed)
{
    BuiltinResult_Real(result, Gamepad_ButtonPressed(ZyGetInt32(args, 0), ZyGetInt32(args, 1)) ? 1.0 : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadButtonCheckReleased)
{
    BuiltinResult_Real(result, Gamepad_ButtonReleased(ZyGetInt32(args, 0), ZyGetInt32(args, 1)) ? 1.0 : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadButtonValue)
{
    BuiltinResult_Real(result, Gamepad_ButtonValue(ZyGetInt32(args, 0), ZyGetInt32(args, 1)));
}

GAMEPAD_BUILTIN(F_GamepadAxisValue)
{
    BuiltinResult_Real(result, Gamepad_AxisValue(ZyGetInt32(args, 0), ZyGetInt32(args, 1)));
}

GAMEPAD_BUILTIN(F_GamepadHatValue)
{
    CGamepad* pad = Pad(args);
    int32_t hat = ZyGetInt32(args, 1);
    // The hat number is checked here because it indexes the array directly. The value is a set of
    // direction bits, 0 when centred; a diagonal such as up and right reads 1 + 2 = 3.
    BuiltinResult_Real(result, pad && hat >= 0 && hat < pad->hatCount ? pad->hats[hat] : 0);
}

GAMEPAD_BUILTIN(F_GamepadRemoveMapping)
{
    // With no mapping the pad shows the device's raw buttons and axes from the next update on,
    // until it is given another mapping or connects again.
    if (CGamepad* pad = Pad(args))
        pad->ReplaceMapping(nullptr);
}

GAMEPAD_BUILTIN(F_GamepadTestMapping)
{
    // The parsed mapping does not go into the database, so the pad owns it and frees it when it is
    // replaced. Parsing happens only once a pad is found, so no mapping is left without an owner.
    // Text that does not parse leaves the pad without a mapping.
    if (CGamepad* pad = Pad(args))
        pad->ReplaceMapping(GamepadMapping_Parse(ZyGetString(args, 1)));
}

GAMEPAD_BUILTIN(F_GamepadGetMapping)
{
    CGamepad* pad = Pad(args);
    // Failures come back as ordinary strings, so a script must compare the text to tell them from
    // a mapping.
    if (!pad)
        RValue_SetString(&result, "device index out of range");
    else if (!pad->mapping)
        RValue_SetString(&result, "no mapping");
    else
        GamepadBuiltin_ResultOwnedText(result, GamepadMapping_ToText(pad->mapping));
}

GAMEPAD_BUILTIN(F_GamepadGetGuid)
{
    CGamepad* pad = Pad(args);
    RValue_SetString(&result, !pad ? "device index out of range" : pad->guid ? pad->guid : "none");
}

// Vibration strengths are pulled into range instead of raising an error as the threshold setters
// do: 1.5 becomes 1 and -0.2 becomes 0.
static float Clamp01(double value) { return value < 0.0 ? 0.0f : value > 1.0 ? 1.0f : float(value); }

GAMEPAD_BUILTIN(F_GamepadSetVibration)
{
    if (CGamepad* pad = Pad(args)) {
        pad->vibrationLeft = Clamp01(ZyGetReal(args, 1));
        pad->vibrationRight = Clamp01(ZyGetReal(args, 2));
    }
}

GAMEPAD_BUILTIN(F_GamepadSetColour) {}

GAMEPAD_BUILTIN(F_GamepadSetOption)
{
    int32_t index = ZyGetInt32(args, 0);
    const char* name = ZyGetString(args, 1);
    CGamepad* pad = Gamepad_At(index);
    GamepadOption* option = pad ? pad->FindOption(name) : nullptr;
    if (!option) {
        g_pLogConsole->Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", index);
        GamepadBuiltin_ResultBool(result, false);
        return;
    }
    // Reached only when both the pad and the option exist; the other path logs the name and index
    // and returns false.
    RValue_Assign(&option->value, &args[2]);
    GamepadBuiltin_ResultBool(result, true);
}

GAMEPAD_BUILTIN(F_GamepadGetOption)
{
    int32_t index = ZyGetInt32(args, 0);
    const char* name = ZyGetString(args, 1);
    CGamepad* pad = Gamepad_At(index);
    GamepadOption* option = pad ? pad->FindOption(name) : nullptr;
    // Whatever the result held is released first, because the failure path below changes only its
    // kind and would otherwise lose the old value.
    RValue_Release(&result);
    if (!option) {
        g_pLogConsole->Output("Could not get option '%s' for gamepad %d.\n", name ? name : "", index);
        result.kind = VALUE_UNDEFINED;
        return;
    }
    RValue_Assign(&result, &option->value);
}

GAMEPAD_BUILTIN(F_GamepadAddHardwareMappingFromString) { GamepadMapping_AddFromString(ZyGetString(args, 0)); }

GAMEPAD_BUILTIN(F_GamepadAddHardwareMappingFromFile)
{
    // The script receives the number of records added, so 0 covers a missing file as well as one
    // with no usable line.
    BuiltinResult_Real(result, GamepadMapping_LoadFile(ZyGetString(args, 0)));
}

GAMEPAD_BUILTIN(F_GamepadGetHardwareMappings) { GamepadBuiltin_ResultOwnedText(result, GamepadMapping_DatabaseText()); }

struct GamepadRow {
    const char* name;
    BuiltinFunction function;
    // Handlers read args without looking at argc, so this count must cover the highest index they
    // use: the vibration handler reads args[2] and needs 3.
    int argumentCount;
};

static const GamepadRow GAMEPAD_ROWS[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_hat_count", F_GamepadHatCount, 1},
    {"gamepad_button_check", F_GamepadButtonCheck, 2},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_hat_value", F_GamepadHatValue, 2},
    {"gamepad_remove_mapping", F_GamepadRemoveMapping, 1},
    {"gamepad_test_mapping", F_GamepadTestMapping, 2},
    {"gamepad_get_mapping", F_GamepadGetMapping, 1},
    {"gamepad_get_guid", F_GamepadGetGuid, 1},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
    {"gamepad_set_option", F_GamepadSetOption, 3},
    {"gamepad_get_option", F_GamepadGetOption, 2},
    {"gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1},
    {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0},
};

void Gamepad_RegisterFunctions()
{
    for (const GamepadRow& row : GAMEPAD_ROWS)
        Code_Function_Add(row.name, row.function, row.argumentCount, true);
    // The database has to be filled before the devices are opened, because probing a device looks
    // up its GUID there and takes the pad's description from the mapping it finds.
    GamepadMapping_LoadStartup();
    Gamepad_InitDevices();
}
