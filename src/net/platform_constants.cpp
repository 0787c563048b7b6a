// The platform-service constants, defined once at start-up after the builtin rows, so where a name is in
// both tables these values are the ones scripts see.
#include "net/net_setup.h"

#include "core/run_state.h"
#include "os/os_services.h"
#include "script/code_constant.h"

namespace {

// Says for which games a constant exists. PlatformServices_DefineConstants walks
// PLATFORM_CONSTANTS once, hands each row's mode to PlatformConstant_Applies and defines only the
// rows that pass, so in the other format this step leaves a name out rather than giving it another
// value. The choice rests on GameData_NewFormat, which has to be settled before that call.
enum PlatformConstantMode : uint8_t {
    PLATFORM_CONSTANT_ALWAYS,
    PLATFORM_CONSTANT_NEWER_FORMAT, // only while the newer-format flag is set
    PLATFORM_CONSTANT_OLDER_FORMAT, // only while it is clear
};

// One script constant. Rows are plain aggregates, so the field order here is the order of the
// values inside each row's braces.
struct PlatformConstantRow {
    const char* name;
    double value;
    // The default lets a row give just a name and a value: {"os_ios", 3} gets the always mode, and
    // only rows bound to a format spell out a third entry.
    PlatformConstantMode mode = PLATFORM_CONSTANT_ALWAYS;
};

// Values need not be unique: os_win32 and os_windows are both 0, and device_tablet shares 2 with
// device_ios_ipad. In the LLVM group, os_llvm_linux is 65536 + 6 = 65542, so a change to a plain
// system value has to be carried over there by hand. os_llvm_psp has no format mode and is defined
// for newer games too, where the os_psp row is skipped.
const PlatformConstantRow PLATFORM_CONSTANTS[] = {
    // Operating systems; os_psp only for games of the older format.
    {"os_unknown", -1},
    {"os_win32", 0},
    {"os_windows", 0},
    {"os_macosx", 1},
    {"os_psp", 2, PLATFORM_CONSTANT_OLDER_FORMAT},
    {"os_ios", 3},
    {"os_android", 4},
    {"os_symbian", 5},
    {"os_linux", 6},
    {"os_winphone", 7},
    {"os_tizen", 8},
    {"os_win8native", 9},
    {"os_wiiu", 10},
    {"os_3ds", 11},
    {"os_psvita", 12},
    {"os_bb10", 13},
    {"os_ps4", 14},
    {"os_xboxone", 15},
    {"os_ps3", 16},
    {"os_xbox360", 17},
    {"os_uwp", 18},
    {"os_amazon", 19},
    // The same systems built through LLVM: 0x10000 plus the plain value.
    {"os_llvm_win32", 65536},
    {"os_llvm_macosx", 65537},
    {"os_llvm_psp", 65538},
    {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540},
    {"os_llvm_symbian", 65541},
    {"os_llvm_linux", 65542},
    {"os_llvm_winphone", 65543},
    // iOS device kinds.
    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0},
    {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3},
    {"device_ios_iphone5", 4},
    {"device_emulator", 256},
    {"device_tablet", 2},
    // Browsers.
    {"browser_not_a_browser", -1},
    {"browser_unknown", 0},
    {"browser_ie", 1},
    {"browser_firefox", 2},
    {"browser_chrome", 3},
    {"browser_safari", 4},
    {"browser_safari_mobile", 5},
    {"browser_opera", 6},
    {"browser_android_default", 7},
    {"browser_windows_store", 8},
    {"browser_tizen", 9},
    {"browser_ie_mobile", 10},
    // Challenge results and leaderboard kinds.
    {"of_challenge_win", 0},
    {"of_challenge_lose", 1},
    {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1},
    // Achievement event codes (the "type" of achievement results).
    {"achievement_our_info", 1002},
    {"achievement_friends_info", 1003},
    {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005},
    {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009},
    {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011},
    {"achievement_stat_event", 1015},
    // Achievement filters and kinds.
    {"achievement_filter_all_players", 0},
    {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2},
    {"achievement_filter_friends_alt", 3},
    {"achievement_type_achievement_challenge", 0},
    {"achievement_type_achievement_score", 1},
    // Asset kinds.
    {"asset_unknown", -1},
    {"asset_object", 0},
    {"asset_sprite", 1},
    {"asset_sound", 2},
    {"asset_room", 3},
    {"asset_background", 4},
    {"asset_path", 5},
    {"asset_script", 6},
    {"asset_font", 7},
    {"asset_timeline", 8},
    // Data-structure kinds.
    {"ds_type_map", 1},
    {"ds_type_list", 2},
    {"ds_type_stack", 3},
    {"ds_type_queue", 4},
    {"ds_type_grid", 5},
    {"ds_type_priority", 6},
    // On-screen keyboard settings, only for games of the newer format.
    {"kbv_type_default", 0, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_type_ascii", 1, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_type_url", 2, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_type_email", 3, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_type_numbers", 4, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_type_phone", 5, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_type_phone_name", 6, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_default", 0, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_go", 1, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_google", 2, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_join", 3, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_next", 4, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_route", 5, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_search", 6, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_send", 7, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_yahoo", 8, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_done", 9, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_continue", 10, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_returnkey_emergency", 11, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_autocapitalize_none", 0, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_autocapitalize_words", 1, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_autocapitalize_sentences", 2, PLATFORM_CONSTANT_NEWER_FORMAT},
    {"kbv_autocapitalize_characters", 3, PLATFORM_CONSTANT_NEWER_FORMAT},
};

// Reads the flag at the time of the call. The two format modes exclude each other: with the flag
// set, kbv_type_url is defined and the os_psp row is skipped; with it clear, it is the other way
// round.
bool PlatformConstant_Applies(PlatformConstantMode mode)
{
    if (mode == PLATFORM_CONSTANT_NEWER_FORMAT)
        return GameData_NewFormat;
    if (mode == PLATFORM_CONSTANT_OLDER_FORMAT)
        return !GameData_NewFormat;
    // What is left is the always mode. A new enumerator would land here as well until it gets a
    // test of its own.
    return true;
}

} // namespace

// Scripts find these names only once this has run. It works from constant data and the format
// flag, and keeps no state of its own.
void PlatformServices_DefineConstants()
{
    // The platform's hook goes first, so where it defines a name that is also in the table, the
    // table's definition comes later.
    Platform_DefineOSConstants();
    // Rows are taken in table order, and each is judged on its own mode.
    for (const PlatformConstantRow& row : PLATFORM_CONSTANTS)
        if (PlatformConstant_Applies(row.mode))
            Code_Constant_DefineReal(row.name, row.value);
}
