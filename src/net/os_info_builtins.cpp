// Builtins that tell scripts what they run on: OS, device, language, driver facts, elapsed time.
#include "net/os_info_builtins.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "data/ds_native.h"
#include "format/game_header.h"
#include "net/release_mode.h"
#include "os/os_services.h"
#include "os/timing.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"
#include "script/builtin_table.h"

// Device state nothing on this platform ever sets.
static float s_tilt[3];
// Static storage starts this false and s_tilt at zero, so the keypad and tilt builtins answer 0.
static bool s_keypadOpen;

static void F_GetTimer(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Script numbers are doubles, hence the conversion; whole values stay exact up to 2^53.
    BuiltinResult_Real(result, static_cast<double>(Timing_Time()));
}

// Answers with the id of a new map. Nothing here keeps or destroys that map, so the script that
// receives the id is its only holder and has to destroy it.
static void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int32_t map = Platform_CreateOSInfoMap();
    char* id = Platform_GetMachineId();
    // The hook can answer with a placeholder phrase instead of an id. The null test comes first
    // because strcmp needs a real string; in both cases the map simply gets no "udid" key.
    if (id && strcmp(id, "NOT YET SUPPORTED") != 0) {
        // Cuts a long id in place so that it fits 2048 bytes with its terminator: 3000 characters
        // become 2047 (indexes 0 to 2046), while an id of exactly 2047 is left whole.
        if (strlen(id) > 2047)
            id[2047] = '\0';
        DsMap_TryAddString(map, "udid", id);
    }
    // The id is this function's to release. The call stands outside the test so that the
    // placeholder phrase is freed as well as a real id, and after the map call, which still reads
    // the text.
    MemoryManager::Free(id);
    // A constant, not a measurement.
    DsMap_TryAddReal(map, "is64bit", 1);
    BuiltinResult_Real(result, map);
}

static void F_OsGetConfig(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const char* name = g_GameHeader.configName;
    // The null test must precede *name. A null and an empty configuration name both come out as
    // "Default".
    RValue_SetString(&result, name && *name ? name : "Default");
}

// The hook's text is not freed here, unlike the machine id in F_OsGetInfo; the same holds for
// F_OsGetRegion.
static void F_OsGetLanguage(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, Platform_GetLanguage());
}

static void F_OsGetRegion(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(&result, Platform_GetRegion());
}

// Fixed answers: the builtin's argument count is not read.
static void F_One(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, 1); }
// Serves both permission builtins, so the request and the check answer 0 whatever permission is
// named.
static void F_OsZero(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, 0); }
static void F_DeviceType(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, Platform_GetDeviceType()); }
static void F_CPUDetails(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, Platform_GetCPUDetails()); }
// The optional argument is read as a truth value, and asks nothing of the hook.
static void F_NetworkConnected(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0)
        (void)ZyGetBool(args, 0);
    BuiltinResult_Real(result, Platform_IsNetworkConnected() ? 1 : 0);
}
static void F_Platform(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, Platform_GetOSType()); }
static void F_TiltX(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, s_tilt[0]); }
static void F_TiltY(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, s_tilt[1]); }
static void F_TiltZ(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, s_tilt[2]); }
static void F_KeypadOpen(RValue& result, CInstance*, CInstance*, int, RValue*) { BuiltinResult_Real(result, s_keypadOpen ? 1 : 0); }

// Power saving is not the runner's to change here; the result stays as it was.
// A lock allows only the display's current orientation; an unlock gives back those the options allow.
static void F_OsLockOrientation(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // One flag per orientation index, 0 to 3. The current orientation, the window's allowed list
    // and the four hook parameters all use this index order, so it cannot be changed in one place
    // alone.
    bool allowed[4];
    // Any value above 0 locks; 0 and negative values unlock. With a current orientation of 2 the
    // lock passes false, false, true, false.
    if (ZyGetReal(args, 0) > 0) {
        int32_t current = Platform_GetDisplayOrientation();
        for (int32_t i = 0; i < 4; i++)
            allowed[i] = i == current;
    } else {
        for (int32_t i = 0; i < 4; i++)
            allowed[i] = Window_AllowedOrientations()[i];
    }
    Platform_SetOrientations(allowed[0], allowed[1], allowed[2], allowed[3]);
    BuiltinResult_Real(result, 0);
}

static void F_OsPowersaveEnable(RValue&, CInstance*, CInstance*, int, RValue*) {}

static void F_QslReleaseMode(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The sense is inverted: 0 turns release mode on, 1 turns it off, and 0.5 counts as 1. With no
    // argument the && stops before args is read, and the mode is off.
    Runner_SetReleaseMode(argc > 0 && ZyGetReal(args, 0) < 0.5);
}

// Binds script names to the handlers above. Several names share one handler, such as get_timer and
// Ombi_GetTimer, so a change to a handler shows under each of its names.
void OSInfoBuiltins_Register()
{
    Code_Function_Add("get_timer", F_GetTimer, 0, false);
    Code_Function_Add("Ombi_GetTimer", F_GetTimer, 0, false);
    Code_Function_Add("os_get_info", F_OsGetInfo, 0, false);
    Code_Function_Add("os_get_config", F_OsGetConfig, 0, false);
    Code_Function_Add("Ombi_GetConfig", F_OsGetConfig, 0, false);
    Code_Function_Add("os_get_language", F_OsGetLanguage, 0, false);
    Code_Function_Add("os_get_region", F_OsGetRegion, 0, false);
    Code_Function_Add("os_is_network_connected", F_NetworkConnected, 0, false);
    Code_Function_Add("window_has_focus", F_One, 0, false);
    Code_Function_Add("code_is_compiled", F_One, 0, false);
    Code_Function_Add("Ombi_GetPlatform", F_Platform, 0, false);
    Code_Function_Add("Ombi_GetDevice", F_DeviceType, 0, false);
    Code_Function_Add("Ombi_GetCPUDetails", F_CPUDetails, 0, false);
    Code_Function_Add("device_get_tilt_x", F_TiltX, 0, false);
    Code_Function_Add("device_get_tilt_y", F_TiltY, 0, false);
    Code_Function_Add("device_get_tilt_z", F_TiltZ, 0, false);
    Code_Function_Add("Ombi_GetTiltX", F_TiltX, 0, false);
    Code_Function_Add("Ombi_GetTiltY", F_TiltY, 0, false);
    Code_Function_Add("Ombi_GetTiltZ", F_TiltZ, 0, false);
    Code_Function_Add("device_is_keypad_open", F_KeypadOpen, 0, false);
    Code_Function_Add("Ombi_IsKeypadOpen", F_KeypadOpen, 0, false);
    Code_Function_Add("os_request_permission", F_OsZero, 1, false);
    Code_Function_Add("os_check_permission", F_OsZero, 1, false);
    Code_Function_Add("os_powersave_enable", F_OsPowersaveEnable, 1, false);
    Code_Function_Add("os_lock_orientation", F_OsLockOrientation, 1, false);
    Code_Function_Add("qsl_release_mode", F_QslReleaseMode, 1, false);
}
