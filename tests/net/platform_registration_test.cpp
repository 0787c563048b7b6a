// The platform-service builtins as registered: every name and argument count in order, aliases shared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_record.h"
#include "net/net_setup.h"
#include "net/push_queue.h"
#include "script/builtin_table.h"

namespace {

// One expected table row. A count of -1 marks a builtin that takes a varying number of arguments,
// such as analytics_event_ext.
struct Row {
    const char* name;
    int32_t count;
};

// The rows from `first` on, as many as expected.
void ExpectRows(const char* first, const std::vector<Row>& expected)
{
    // Only the first name is looked up; the others must follow it one index at a time. A row that
    // is inserted, dropped or moved therefore shows up as a mismatch from that point on.
    int32_t start = -1;
    // A failed ASSERT leaves only this helper, so the calling test goes on to its next block.
    ASSERT_TRUE(Code_Function_Find(first, &start));
    // Checks that the whole expected run fits in the table before any index past its end is asked
    // for.
    ASSERT_LE(start + static_cast<int32_t>(expected.size()), Code_Function_Count());
    for (size_t i = 0; i < expected.size(); i++) {
        const BuiltinFunctionRecord* record = nullptr;
        // No expected row has this count, so a value that was never written cannot pass for a real
        // one. The more obvious -1 would not do, because it is a valid count.
        int32_t count = -100;
        // The function pointer is not needed here, so null is passed in its place; FunctionOf does
        // the reverse and asks for nothing else.
        Function_GetInfo(start + static_cast<int32_t>(i), &record, nullptr, &count);
        ASSERT_NE(record, nullptr) << expected[i].name;
        EXPECT_STREQ(record->name, expected[i].name);
        EXPECT_EQ(count, expected[i].count) << expected[i].name;
    }
}

// Returns the function behind a name so that two names can be compared by what they run. The
// lookup uses EXPECT because the ASSERT macros work only in functions that return void.
BuiltinFunction FunctionOf(const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    BuiltinFunction function = nullptr;
    Function_GetInfo(index, nullptr, &function, nullptr);
    return function;
}

// A row's position is its index, so both the names and their order are fixed here. The first block
// ends with Ombi_EnableAds, the row from which the platform stubs test goes on counting.
TEST(PlatformRegistration, NamesAndCountsInOrder)
{
    // This one call registers the rows of both blocks below.
    PlatformServices_RegisterFunctions();
    // Family by family: virtual keys, achievements and cloud, URLs, then (after the store and console stubs'
    // own rows) system information, the step's builtins, digests and the extension stubs.
    ExpectRows("virtual_key_add", {
        {"virtual_key_add", 5}, {"Ombi_AddVirtualKey", 5}, {"virtual_key_delete", 1}, {"Ombi_DeleteVirtualKey", 1},
        {"virtual_key_show", 1}, {"Ombi_ShowVirtualKey", 1}, {"virtual_key_hide", 1}, {"Ombi_HideVirtualKey", 1},
        {"achievement_login", 0}, {"Ombi_LoginAchievements", 0}, {"achievement_logout", 0},
        {"Ombi_LogoutAchievements", 0}, {"achievement_available", 0}, {"Ombi_AchievementsAvailable", 0},
        {"achievement_post", 2}, {"Ombi_PostAchievement", 2}, {"achievement_increment", 2},
        {"achievement_post_score", 2}, {"Ombi_PostScore", 2}, {"achievement_event", 1}, {"achievement_reset", 0},
        {"achievement_show_achievements", 0}, {"achievement_show", 2}, {"achievement_show_leaderboards", 0},
        {"achievement_load_friends", 0}, {"achievement_load_leaderboard", 4}, {"achievement_get_pic", 1},
        {"achievement_get_info", 1}, {"achievement_load_progress", 0}, {"achievement_send_challenge", 5},
        {"achievement_get_challenges", 0}, {"achievement_show_challenge_notifications", 3},
        {"cloud_file_save", 2}, {"cloud_string_save", 2}, {"cloud_synchronise", 0},
        {"url_open", 1}, {"Ombi_OpenURL", 1}, {"url_open_ext", 2}, {"Ombi_OpenURL_ext", 2}, {"url_open_full", 3},
        {"Ombi_OpenURL_full", 3}, {"url_get_domain", 1}, {"Ombi_EnableAds", 5},
    });
    // This block is found by its own first name because rows of other families lie between it and
    // the block above. Its position therefore does not depend on how many there are. It closes
    // with ps4_share_screenshot_enable, the start of the long console run covered by the platform
    // stubs test.
    ExpectRows("get_timer", {
        {"get_timer", 0}, {"Ombi_GetTimer", 0}, {"os_get_info", 0}, {"os_get_config", 0}, {"Ombi_GetConfig", 0},
        {"os_get_language", 0}, {"os_get_region", 0}, {"os_is_network_connected", 0}, {"window_has_focus", 0},
        {"code_is_compiled", 0}, {"Ombi_GetPlatform", 0}, {"Ombi_GetDevice", 0}, {"Ombi_GetCPUDetails", 0},
        {"device_get_tilt_x", 0}, {"device_get_tilt_y", 0}, {"device_get_tilt_z", 0}, {"Ombi_GetTiltX", 0},
        {"Ombi_GetTiltY", 0}, {"Ombi_GetTiltZ", 0}, {"device_is_keypad_open", 0}, {"Ombi_IsKeypadOpen", 0},
        {"os_request_permission", 1}, {"os_check_permission", 1}, {"os_powersave_enable", 1},
        {"os_lock_orientation", 1}, {"qsl_release_mode", 1},
        {"display_get_dpi_x", 0}, {"display_get_dpi_y", 0}, {"display_set_gui_size", 2},
        {"display_get_gui_width", 0}, {"display_get_gui_height", 0}, {"display_set_gui_maximise", 2},
        {"display_set_gui_maximize", 2}, {"Ombi_MouseXRaw", 1}, {"Ombi_MouseYRaw", 1}, {"device_mouse_raw_x", 1},
        {"device_mouse_raw_y", 1}, {"device_mouse_x_to_gui", 1}, {"device_mouse_y_to_gui", 1},
        {"application_surface_draw_enable", 1}, {"application_get_position", 0}, {"application_surface_enable", 1},
        {"application_surface_is_enabled", 0},
        {"Ombi_MouseCheckButton", 2}, {"Ombi_MouseCheckButtonPressed", 2}, {"Ombi_MouseCheckButtonReleased", 2},
        {"Ombi_MouseX", 1}, {"Ombi_MouseY", 1}, {"device_mouse_check_button", 2},
        {"device_mouse_check_button_pressed", 2}, {"device_mouse_check_button_released", 2}, {"device_mouse_x", 1},
        {"device_mouse_y", 1},
        {"os_is_paused", 0}, {"analytics_event", 1}, {"analytics_event_ext", -1},
        {"md5_string_utf8", 1}, {"md5_string_unicode", 1}, {"md5_file", 1}, {"sha1_string_utf8", 1},
        {"sha1_string_unicode", 1}, {"sha1_file", 1}, {"base64_encode", 1}, {"base64_decode", 1},
        {"extension_stubfunc_real", 0}, {"extension_stubfunc_string", 0}, {"ps4_share_screenshot_enable", 1},
    });
    // Matching names and counts would not prove that two entries are aliases, so a sample of pairs
    // is compared by function pointer as well.
    const char* aliases[][2] = {
        {"get_timer", "Ombi_GetTimer"}, {"os_get_config", "Ombi_GetConfig"}, {"url_open", "Ombi_OpenURL"},
        {"url_open_full", "Ombi_OpenURL_full"}, {"achievement_post", "Ombi_PostAchievement"},
        {"virtual_key_add", "Ombi_AddVirtualKey"}, {"device_get_tilt_x", "Ombi_GetTiltX"},
        {"display_set_gui_maximise", "display_set_gui_maximize"}, {"device_mouse_raw_x", "Ombi_MouseXRaw"},
        {"device_mouse_check_button_pressed", "Ombi_MouseCheckButtonPressed"}, {"device_mouse_y", "Ombi_MouseY"},
    };
    // A name missing from the table is reported by FunctionOf itself, so two failed lookups do not
    // pass merely because both gave null.
    for (auto& pair : aliases)
        EXPECT_EQ(FunctionOf(pair[0]), FunctionOf(pair[1])) << pair[0];
    // These tests have no fixture, so each one empties the global table itself before the next
    // registers its own rows.
    Code_Function_Free();
}

// The push builtins have a registration call of their own, so they are checked without the other
// platform services.
TEST(PlatformRegistration, PushFunctionsInOrder)
{
    InitPushFunctions();
    // The run is located by its first name, so the check holds wherever in the table the six rows
    // begin.
    ExpectRows("push_local_notification", {
        {"push_local_notification", 4}, {"push_get_first_local_notification", 1},
        {"push_get_next_local_notification", 1}, {"push_cancel_local_notification", 1},
        {"push_get_application_badge_number", 0}, {"push_set_application_badge_number", 1},
    });
    Code_Function_Free();
}

} // namespace
