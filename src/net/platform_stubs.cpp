// The platform stubs: advertising, clickable areas, rating, a retired social-gaming service, phone tiles,
// Windows 8 and UWP shell features, in-app purchases and console services. Games written for those targets
// find every name here; each gives a fixed answer, and only the advertising slot and the tile-image count
// are ever refused.
#include "net/net_setup.h"
#include "net/platform_stubs.h"

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "platform/platform_hooks.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

namespace {

// Ties one script name to the handler that answers it. The handlers are of two sorts: those that
// hand their arguments to a Platform_ hook, and those that answer by themselves with a constant, a
// console line or an untouched result. The tables further down pair names with handlers,
// Stubs_Register walks a table and passes each row to Code_Function_Add, and the four registration
// functions at the end each cover one table. Several names may share a handler, so a change to one
// handler can reach many script functions.
struct StubRow {
    const char* name;
    // The argument count the name is registered with. Rows whose builtin takes a varying number
    // carry -1, as winphone_tile_cycle_images with its one to nine images does. The handlers still
    // test argc themselves before they read an argument.
    int32_t count;
    // Has the common builtin shape, so one function can stand in any number of rows. It is not
    // told under which name it was called.
    BuiltinFunction function;
};

// The result stays as the caller preset it.
void F_Unset(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Answers names such as ads_interstitial_available. Unlike F_Unset it writes result, so the script
// gets 0 whatever the caller had put there.
void F_Zero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, 0);
}

// Slots 0 to 4; the test is unsigned, so a negative slot is refused too. An argument not given is not read.
bool Ads_SlotValid(int argc, RValue* args, int index)
{
    // A missing slot is turned down silently, with no error raised; callers then return without
    // touching the platform or result. With index 2, a call needs at least three arguments to get
    // past this line.
    if (argc <= index)
        return false;
    // The cast folds both bounds into one comparison: -1 becomes 4294967295 and is above 4, just
    // as 5 is, while 0 and 4 pass.
    if (uint32_t(ZyGetInt32(args, index)) > 4) {
        RaiseError("Illegal advertising slot number");
        // Callers rely on this false to stay away from the hook once the error has been raised.
        return false;
    }
    return true;
}

// Stands behind both ads_disable, registered with one argument, and Ombi_DisableAds, registered
// with none. A call that gives no slot ends at the check and does not reach the hook.
void F_AdsDisable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Ads_SlotValid(argc, args, 0))
        Platform_DisableAds(ZyGetInt32(args, 0));
}

// An argument a call left out reads as 0 or the empty text.
int32_t Stub_Int(int argc, RValue* args, int index)
{
    // Readable indexes run from 0 to argc - 1, and args must not be touched beyond that. For
    // ads_enable(10, 20) the third read has index 2 with argc 2 and yields 0, so the hook gets the
    // same three numbers as from Ombi_EnableAds(10, 20).
    return index < argc ? ZyGetInt32(args, index) : 0;
}

// Text counterpart of Stub_Int. An argument left out gives a valid pointer to an empty text rather
// than null. Because the result may be a literal, callers must neither free it nor write to it.
const char* Stub_Text(int argc, RValue* args, int index)
{
    return index < argc ? ZyGetString(args, index) : "";
}

// The legacy form hands the hook the first two arguments and no kind.
void F_OmbiEnableAds(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Ombi_EnableAds is registered with five arguments, but the last three are not read. The fixed
    // 0 fills the hook parameter that F_AdsEnable takes from the script.
    Platform_EnableAds(Stub_Int(argc, args, 0), Stub_Int(argc, args, 1), 0);
}

// Passes on the third value that F_OmbiEnableAds fixes at 0. With that argument left out, both
// handlers make the same hook call.
void F_AdsEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_EnableAds(Stub_Int(argc, args, 0), Stub_Int(argc, args, 1), Stub_Int(argc, args, 2));
}

// Serves Ombi_LeaveRating and shop_leave_rating alike. The four texts keep the script's order, and
// since each is read on its own, a short call still reaches the hook, with empty texts at the end.
void F_LeaveRating(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_LeaveRating(Stub_Text(argc, args, 0), Stub_Text(argc, args, 1), Stub_Text(argc, args, 2),
                         Stub_Text(argc, args, 3));
}

// The script puts the slot last and the hook wants it first: ads_move(10, 20, 1) becomes
// Platform_MoveAds(1, 10, 20).
void F_AdsMove(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The slot is the third argument, so passing this test also means that the first two were
    // given, and the 0 defaults of Stub_Int do not come into play below. A refused slot ends the
    // call before the hook.
    if (!Ads_SlotValid(argc, args, 2))
        return;
    int32_t slot = ZyGetInt32(args, 2);
    // Held in a local so that the first argument is converted before the second; C++ leaves open
    // the order in which the arguments of one call are evaluated.
    int32_t x = Stub_Int(argc, args, 0);
    Platform_MoveAds(slot, x, Stub_Int(argc, args, 1));
}

// Without an argument the hook is still called, with the empty text. No slot is involved, so
// nothing is refused here.
void F_AdsEvent(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_AdsEvent(Stub_Text(argc, args, 0));
}

// Takes the same single text as F_AdsEvent but goes to a separate hook, so a platform can tell
// preloading from the event itself.
void F_AdsEventPreload(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_AdsEventPreload(Stub_Text(argc, args, 0));
}

// ads_setup is registered with two arguments, yet only the first is passed on; the hook is called
// with a single text.
void F_AdsSetup(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_AdsSetup(Stub_Text(argc, args, 0));
}

// The social-gaming service: each reads what it names and hands it to the platform.
void F_SocialStartDashboard(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Reached from Ombi_OF_StartDashboard and openfeint_start. Neither takes an argument, and
    // result is left as the caller preset it.
    Platform_SocialStartDashboard();
}

// Called as Ombi_OF_AddAchievement and as achievement_map_achievement. Both texts go to the hook
// in the script's order, and nothing about the mapping is stored here.
void F_SocialMapAchievement(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_SocialMapAchievement(Stub_Text(argc, args, 0), Stub_Text(argc, args, 1));
}

// The order is read only when a call gives all three.
void F_SocialMapLeaderboard(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The two texts are read into locals first, which fixes the order of reading: first text,
    // second text, then the number.
    const char* name = Stub_Text(argc, args, 0);
    const char* serviceName = Stub_Text(argc, args, 1);
    // The test is for exactly three arguments, so a call with two gets 0, and so would one with
    // four. Both names that lead here, Ombi_OF_AddLeaderboard and achievement_map_leaderboard, are
    // registered with three.
    Platform_SocialMapLeaderboard(name, serviceName, argc == 3 ? ZyGetInt32(args, 2) : 0);
}

// Each of the three texts is empty if left out, and the hook is called even when none is given, so
// an implementation of the hook has to cope with empty texts.
void F_SocialSendChallenge(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_SocialSendChallenge(Stub_Text(argc, args, 0), Stub_Text(argc, args, 1), Stub_Text(argc, args, 2));
}

// Answers to Ombi_OF_SendInvite and openfeint_send_invite. The script learns nothing of the
// outcome, since result is not written.
void F_SocialSendInvite(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_SocialSendInvite(Stub_Text(argc, args, 0));
}

// Has the same three-text shape as F_SocialSendChallenge but its own hook. The compiler would
// accept either function in either table row, so the pairing of name and handler has to be checked
// by eye.
void F_SocialSend(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_SocialSend(Stub_Text(argc, args, 0), Stub_Text(argc, args, 1), Stub_Text(argc, args, 2));
}

// An absent argument reaches the hook as the empty text, not as a skipped call.
void F_SocialSetURL(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_SocialSetURL(Stub_Text(argc, args, 0));
}

// Mixes a number and a text. A missing first argument reads as 0, which is also the value of the
// constant of_challenge_win, so the hook cannot tell those two apart.
void F_SocialSendResult(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Platform_SocialSendResult(Stub_Int(argc, args, 0), Stub_Text(argc, args, 1));
}

// The slot is checked but not passed on, so slots 0 to 4 all lead to the same hook call. After a
// refusal result keeps what the caller preset; it is not set to 0.
void F_AdsDisplayWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Ads_SlotValid(argc, args, 0))
        BuiltinResult_Real(result, Platform_GetAdsDisplayWidth());
}

// Follows the same path as F_AdsDisplayWidth: no slot given means a quiet return, while a slot
// outside 0 to 4 raises an error, and in both cases the hook is not asked.
void F_AdsDisplayHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Ads_SlotValid(argc, args, 0))
        BuiltinResult_Real(result, Platform_GetAdsDisplayHeight());
}

// The hook hands over a text that this function has to release. Both Ombi_OF_AcceptChallenge and
// openfeint_accept_challenge come here, and their rows give no arguments.
void F_AcceptChallenge(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    char* text = Platform_AcceptChallenge();
    RValue_SetString(&result, text);
    // Must stay after RValue_SetString, which still reads the text; the other order would have it
    // read released memory.
    MemoryManager::Free(text);
}

// Answers for achievement_login_status and also for Ombi_OF_IsOnline. The latter therefore reports
// the achievement login status and not the state of the network, which os_is_network_connected
// asks of another hook.
void F_LoginStatus(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, Platform_GetAchievementLoginStatus());
}

// Shared by the phone-tile handlers. It carries its own line end, so the statements that print it
// must not add another.
const char WINPHONE_UNSUPPORTED[] = "Windows Phone functionality not supported on this platform\n";

// One text argument: the not-supported line; anything else: the builtin's usage text. Either way 0.
void WinPhone_TileText(RValue& result, int argc, RValue* args, const char* usage)
{
    // argc is tested first, so args[0] is read only when exactly one argument exists. A lone
    // number and a pair of texts both make this false.
    bool oneText = argc == 1 && RValue_Kind(&args[0]) == VALUE_STRING;
    // The usage texts bring their own line end too. Either text goes through "%s" as an argument
    // and not as the format, so a percent sign in it would be printed as it stands.
    g_pLogConsole->Output("%s", oneText ? WINPHONE_UNSUPPORTED : usage);
    // No error is raised for wrong arguments, so the script runs on, and it cannot tell the two
    // cases apart by the result; only the console line differs.
    BuiltinResult_Real(result, 0);
}

// A handler is not told the name it was called by, and StubRow has no field for a usage text, so
// each of these tile builtins needs a small function of its own to supply the line. The checking
// and the answer lie in WinPhone_TileText.
void F_WinPhone_title(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_title( title )\n");
}

// The usage text spells out the script name, so it must match the row in STORE_AND_SOCIAL_STUBS
// that points here. Nothing in the code ties the two together, and renaming one means editing the
// other.
void F_WinPhone_back_title(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_back_title( title )\n");
}

// Given one text, such as winphone_tile_back_content("hello"), this prints the not-supported line;
// given the number 5 it prints the usage line below. Both calls answer 0.
void F_WinPhone_back_content(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_back_content( content )\n");
}

// Differs from F_WinPhone_back_content only in its usage line, so that the message names the wide
// builtin when its arguments are wrong.
void F_WinPhone_back_content_wide(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_back_content_wide( content )\n");
}

// From here down to F_WinPhone_small_background_image the argument is described as a file name,
// but only its kind is tested. No file is opened or looked for, so a name that does not exist gets
// the same answer as one that does.
void F_WinPhone_front_image(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_front_image( filename )\n");
}

void F_WinPhone_front_image_small(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_front_image_small( filename )\n");
}

void F_WinPhone_front_image_wide(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_front_image_wide( filename )\n");
}

void F_WinPhone_back_image(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_back_image( filename )\n");
}

void F_WinPhone_back_image_wide(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_back_image_wide( filename )\n");
}

// A call with no argument has argc 0 and takes the usage line without touching args, as in the
// other single-text tile builtins.
void F_WinPhone_icon_image(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_icon_image( filename )\n");
}

void F_WinPhone_small_icon_image(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_small_icon_image( filename )\n");
}

void F_WinPhone_small_background_image(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    WinPhone_TileText(result, argc, args, "incorrect arguments to winphone_tile_small_background_image( filename )\n");
}

// Used for winphone_tile_wide_content, which has no usage line. The arguments are not looked at,
// so wrong kinds get the same message as right ones.
void F_WinPhoneUnsupported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("%s", WINPHONE_UNSUPPORTED);
    BuiltinResult_Real(result, 0);
}

// Logs the line but leaves result alone, which is the difference from F_WinPhoneUnsupported. It
// serves winphone_tile_count and both spellings of the background colour name, so a script that
// reads their result gets the caller's preset value.
void F_WinPhoneUnsupportedUnset(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("%s", WINPHONE_UNSUPPORTED);
}

// One to nine images, the first a file name.
void F_WinPhoneCycleImages(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set before the checks so that both ways out, including the one that raises an error, leave 0
    // in result.
    BuiltinResult_Real(result, 0);
    // The lower bound also guards the read of args[0]. One text passes and so do nine arguments,
    // while ten do not. Only the first argument's kind is tested, so the later ones may be of
    // another kind.
    if (argc >= 1 && argc <= 9 && RValue_Kind(&args[0]) == VALUE_STRING) {
        g_pLogConsole->Output("%s", WINPHONE_UNSUPPORTED);
        return;
    }
    // Reached with no arguments, with more than nine, and with a first argument that is not text.
    // The usage line goes out before the error is raised, so it is in the log even if the script
    // stops there.
    g_pLogConsole->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    // The single-text tile builtins only log their usage line; this one raises an error as well.
    RaiseError("Illegal argument count");
}

// Answers the win8_ rows of SHELL_STUBS. The arguments are not looked at, and queries get 0 just
// as commands do, so win8_device_touchscreen_available reports no touchscreen.
void F_Win8(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("Windows8 functionality not supported\n");
    BuiltinResult_Real(result, 0);
}

// Covers the uwp_ names in SHELL_STUBS only. Others with that prefix, such as uwp_suspend and
// uwp_get_app_receipt, stand in CONSOLE_STUBS and answer -1 without a console line.
void F_Uwp(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("Windows UWP functionality not supported\n");
    BuiltinResult_Real(result, 0);
}

// One handler for the whole IAP_STUBS table. It writes no result, so even iap_status gives no
// status of its own, and it raises no error, so the script runs on after the log line.
void F_IAPDeprecated(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // The %s is filled by the help address, which therefore has to be a C string. The line is
    // logged on each call, so a game that polls iap_status in every step adds a line every step.
    g_pLogConsole->Output("IAP routine has been deprecated. Please see Helpdesk for more details. %s \n",
                          PLATFORM_STUBS_IAP_HELP_ADDRESS);
}

// Silent, unlike the phone, Windows 8 and UWP handlers: nothing is logged and no argument is read.
// Yes-or-no queries such as xboxone_user_is_active get the same number as commands do.
void F_ConsoleService(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // As -1 differs from a count of 0, a script that calls xboxone_get_user_count can tell this
    // answer from a service that has no users.
    BuiltinResult_Real(result, -1);
}

// Advertising, clickable areas, rating, the social-gaming service and phone tiles, in registration order.
const StubRow STORE_AND_SOCIAL_STUBS[] = {
    {"Ombi_EnableAds", 5, F_OmbiEnableAds}, {"Ombi_DisableAds", 0, F_AdsDisable}, {"Ombi_LeaveRating", 4, F_LeaveRating},
    {"ads_enable", 3, F_AdsEnable}, {"ads_disable", 1, F_AdsDisable}, {"ads_event", 1, F_AdsEvent},
    {"ads_event_preload", 1, F_AdsEventPreload}, {"ads_get_display_width", 1, F_AdsDisplayWidth},
    {"ads_get_display_height", 1, F_AdsDisplayHeight}, {"ads_move", 3, F_AdsMove},
    {"ads_interstitial_available", 0, F_Zero}, {"ads_interstitial_display", 0, F_Zero},
    {"ads_engagement_available", 1, F_Zero}, {"ads_engagement_launch", 1, F_Unset},
    {"ads_engagement_active", 1, F_Zero}, {"ads_setup", 2, F_AdsSetup}, {"ads_set_reward_callback", 1, F_Unset},
    {"clickable_add", 6, F_Unset}, {"clickable_add_ext", 8, F_Unset}, {"clickable_change", 4, F_Unset},
    {"clickable_change_ext", 5, F_Unset}, {"clickable_delete", 1, F_Unset}, {"clickable_exists", 1, F_Unset},
    {"clickable_set_style", 2, F_Unset}, {"shop_leave_rating", 4, F_LeaveRating}, {"Ombi_GetSessionKey", 0, F_Zero},
    {"Ombi_OF_StartDashboard", 0, F_SocialStartDashboard}, {"Ombi_OF_AddAchievement", 2, F_SocialMapAchievement},
    {"Ombi_OF_AddLeaderboard", 3, F_SocialMapLeaderboard}, {"Ombi_OF_SendChallenge", 3, F_SocialSendChallenge},
    {"Ombi_OF_SendInvite", 1, F_SocialSendInvite}, {"Ombi_OF_SendSocial", 3, F_SocialSend}, {"Ombi_OF_SetURL", 1, F_SocialSetURL},
    {"Ombi_OF_AcceptChallenge", 0, F_AcceptChallenge}, {"Ombi_OF_IsOnline", 0, F_LoginStatus},
    {"Ombi_OF_SendChallengeResult", 2, F_SocialSendResult}, {"openfeint_start", 0, F_SocialStartDashboard},
    {"achievement_map_achievement", 2, F_SocialMapAchievement}, {"achievement_map_leaderboard", 3, F_SocialMapLeaderboard},
    {"openfeint_send_challenge", 3, F_SocialSendChallenge}, {"openfeint_send_invite", 1, F_SocialSendInvite},
    {"openfeint_send_social", 3, F_SocialSend}, {"openfeint_set_url", 1, F_SocialSetURL},
    {"openfeint_accept_challenge", 0, F_AcceptChallenge}, {"achievement_login_status", 0, F_LoginStatus},
    {"openfeint_send_result", 2, F_SocialSendResult}, {"winphone_tile_title", 1, F_WinPhone_title},
    {"winphone_tile_count", 1, F_WinPhoneUnsupportedUnset}, {"winphone_tile_back_title", 1, F_WinPhone_back_title},
    {"winphone_tile_back_content", 1, F_WinPhone_back_content},
    {"winphone_tile_back_content_wide", 1, F_WinPhone_back_content_wide},
    {"winphone_tile_front_image", 1, F_WinPhone_front_image},
    {"winphone_tile_front_image_small", 1, F_WinPhone_front_image_small},
    {"winphone_tile_front_image_wide", 1, F_WinPhone_front_image_wide},
    {"winphone_tile_back_image", 1, F_WinPhone_back_image},
    {"winphone_tile_back_image_wide", 1, F_WinPhone_back_image_wide},
    {"winphone_tile_background_color", 1, F_WinPhoneUnsupportedUnset},
    {"winphone_tile_background_colour", 1, F_WinPhoneUnsupportedUnset},
    {"winphone_tile_icon_image", 1, F_WinPhone_icon_image},
    {"winphone_tile_small_icon_image", 1, F_WinPhone_small_icon_image},
    {"winphone_tile_wide_content", 2, F_WinPhoneUnsupported},
    {"winphone_tile_cycle_images", -1, F_WinPhoneCycleImages},
    {"winphone_tile_small_background_image", 1, F_WinPhone_small_background_image},
};

// In-app purchases: one deprecation line each.
const StubRow IAP_STUBS[] = {
    {"iap_activate", 1, F_IAPDeprecated}, {"iap_status", 0, F_IAPDeprecated}, {"iap_acquire", 2, F_IAPDeprecated},
    {"iap_consume", 1, F_IAPDeprecated}, {"iap_enumerate_products", 1, F_IAPDeprecated},
    {"iap_restore_all", 0, F_IAPDeprecated}, {"iap_product_details", 2, F_IAPDeprecated},
    {"iap_purchase_details", 2, F_IAPDeprecated},
};

// Windows 8 shell features, then the UWP ones.
const StubRow SHELL_STUBS[] = {
    {"win8_livetile_tile_notification", 4, F_Win8}, {"win8_livetile_tile_clear", 0, F_Win8},
    {"win8_livetile_badge_notification", 1, F_Win8}, {"win8_livetile_badge_clear", 0, F_Win8},
    {"win8_livetile_queue_enable", 1, F_Win8}, {"win8_appbar_enable", 1, F_Win8},
    {"win8_appbar_add_element", 6, F_Win8}, {"win8_appbar_remove_element", 1, F_Win8},
    {"win8_share_image", 3, F_Win8}, {"win8_share_screenshot", 2, F_Win8}, {"win8_share_file", 3, F_Win8},
    {"win8_share_url", 3, F_Win8}, {"win8_share_text", 3, F_Win8}, {"win8_settingscharm_add_entry", 2, F_Win8},
    {"win8_settingscharm_add_html_entry", 3, F_Win8}, {"win8_settingscharm_add_xaml_entry", 4, F_Win8},
    {"win8_settingscharm_set_xaml_property", 4, F_Win8}, {"win8_settingscharm_get_xaml_property", 3, F_Win8},
    {"win8_settingscharm_remove_entry", 1, F_Win8}, {"win8_search_enable", 1, F_Win8},
    {"win8_search_disable", 0, F_Win8}, {"win8_search_add_suggestions", 1, F_Win8},
    {"win8_device_touchscreen_available", 0, F_Win8}, {"win8_secondarytile_pin", 8, F_Win8},
    {"win8_secondarytile_delete", 1, F_Win8}, {"win8_secondarytile_badge_notification", 2, F_Win8},
    {"win8_livetile_notification_begin", 1, F_Win8}, {"win8_livetile_notification_secondary_begin", 2, F_Win8},
    {"win8_livetile_notification_expiry", 1, F_Win8}, {"win8_livetile_notification_tag", 1, F_Win8},
    {"win8_livetile_notification_text_add", 1, F_Win8}, {"win8_livetile_notification_image_add", 1, F_Win8},
    {"win8_livetile_notification_end", 0, F_Win8}, {"uwp_livetile_tile_clear", 0, F_Uwp},
    {"uwp_livetile_badge_notification", 1, F_Uwp}, {"uwp_livetile_badge_clear", 0, F_Uwp},
    {"uwp_livetile_queue_enable", 1, F_Uwp}, {"uwp_secondarytile_pin", 8, F_Uwp},
    {"uwp_secondarytile_delete", 1, F_Uwp}, {"uwp_secondarytile_badge_notification", 2, F_Uwp},
    {"uwp_secondarytile_tile_clear", 1, F_Uwp}, {"uwp_secondarytile_badge_clear", 1, F_Uwp},
    {"uwp_livetile_notification_begin", 1, F_Uwp}, {"uwp_livetile_notification_secondary_begin", 2, F_Uwp},
    {"uwp_livetile_notification_expiry", 1, F_Uwp}, {"uwp_livetile_notification_tag", 1, F_Uwp},
    {"uwp_livetile_notification_text_add", 1, F_Uwp}, {"uwp_livetile_notification_image_add", 1, F_Uwp},
    {"uwp_livetile_notification_end", 0, F_Uwp}, {"uwp_livetile_notification_template_add", 1, F_Uwp},
    {"uwp_appbar_enable", 1, F_Uwp}, {"uwp_appbar_add_element", 7, F_Uwp}, {"uwp_appbar_remove_element", 1, F_Uwp},
    {"uwp_device_touchscreen_available", 0, F_Uwp},
};

// Console services: every one answers -1.
const StubRow CONSOLE_STUBS[] = {
    {"ps4_share_screenshot_enable", 1, F_ConsoleService}, {"ps4_share_video_enable", 1, F_ConsoleService},
    {"ps4_touchpad_mouse_enable", 1, F_ConsoleService}, {"xboxone_get_user_count", 0, F_ConsoleService},
    {"xboxone_get_user", 1, F_ConsoleService}, {"xboxone_get_activating_user", 1, F_ConsoleService},
    {"xboxone_user_is_active", 1, F_ConsoleService}, {"xboxone_user_is_guest", 1, F_ConsoleService},
    {"xboxone_user_is_signed_in", 1, F_ConsoleService}, {"xboxone_user_is_remote", 1, F_ConsoleService},
    {"xboxone_gamedisplayname_for_user", 1, F_ConsoleService},
    {"xboxone_appdisplayname_for_user", 1, F_ConsoleService}, {"xboxone_user_id_for_user", 1, F_ConsoleService},
    {"xboxone_agegroup_for_user", 1, F_ConsoleService}, {"xboxone_gamerscore_for_user", 1, F_ConsoleService},
    {"xboxone_reputation_for_user", 1, F_ConsoleService}, {"xboxone_user_for_pad", 1, F_ConsoleService},
    {"xboxone_pad_count_for_user", 1, F_ConsoleService}, {"xboxone_pad_for_user", 2, F_ConsoleService},
    {"xboxone_sponsor_for_user", 2, F_ConsoleService}, {"xboxone_show_account_picker", 2, F_ConsoleService},
    {"xboxone_sprite_add_from_gamerpicture", 4, F_ConsoleService},
    {"xboxone_show_profile_card_for_user", 2, F_ConsoleService},
    {"xboxone_verify_string_async", 2, F_ConsoleService},
    {"xboxone_generate_player_session_id", 0, F_ConsoleService}, {"xboxone_set_savedata_user", 1, F_ConsoleService},
    {"xboxone_get_savedata_user", 0, F_ConsoleService}, {"xboxone_get_file_error", 0, F_ConsoleService},
    {"xboxone_was_terminated", 0, F_ConsoleService}, {"xboxone_is_suspending", 0, F_ConsoleService},
    {"xboxone_is_constrained", 0, F_ConsoleService}, {"xboxone_suspend", 0, F_ConsoleService},
    {"xboxone_show_help", 1, F_ConsoleService}, {"xboxone_check_privilege", 3, F_ConsoleService},
    {"xboxone_fire_event", -1, F_ConsoleService}, {"xboxone_get_stats_for_user", -1, F_ConsoleService},
    {"xboxone_stats_setup", 2, F_ConsoleService}, {"xboxone_stats_set_stat_real", 3, F_ConsoleService},
    {"xboxone_stats_set_stat_int", 3, F_ConsoleService}, {"xboxone_stats_set_stat_string", 3, F_ConsoleService},
    {"xboxone_stats_delete_stat", 2, F_ConsoleService}, {"xboxone_stats_get_stat", 2, F_ConsoleService},
    {"xboxone_stats_get_stat_names", 1, F_ConsoleService}, {"xboxone_stats_add_user", 1, F_ConsoleService},
    {"xboxone_stats_remove_user", 1, F_ConsoleService}, {"xboxone_stats_flush_user", 2, F_ConsoleService},
    {"xboxone_stats_get_leaderboard", 6, F_ConsoleService},
    {"xboxone_stats_get_social_leaderboard", 7, F_ConsoleService},
    {"xboxone_achievements_set_progress", 3, F_ConsoleService}, {"xboxone_set_rich_presence", 3, F_ConsoleService},
    {"xboxone_matchmaking_create", 4, F_ConsoleService}, {"xboxone_matchmaking_find", 3, F_ConsoleService},
    {"xboxone_matchmaking_start", 1, F_ConsoleService}, {"xboxone_matchmaking_stop", 1, F_ConsoleService},
    {"xboxone_matchmaking_session_get_users", 1, F_ConsoleService},
    {"xboxone_matchmaking_session_leave", 1, F_ConsoleService},
    {"xboxone_matchmaking_send_invites", 3, F_ConsoleService},
    {"xboxone_matchmaking_set_joinable_session", 2, F_ConsoleService},
    {"xboxone_matchmaking_join_invite", 4, F_ConsoleService},
    {"xboxone_matchmaking_join_session", 3, F_ConsoleService},
    {"xboxone_matchmaking_set_find_timeout", 1, F_ConsoleService},
    {"xboxone_chat_add_user_to_channel", 2, F_ConsoleService},
    {"xboxone_chat_remove_user_from_channel", 2, F_ConsoleService}, {"xboxone_chat_set_muted", 2, F_ConsoleService},
    {"xboxone_chat_get_muted", 1, F_ConsoleService}, {"xboxone_chat_add_user", 1, F_ConsoleService},
    {"xboxone_chat_remove_user", 1, F_ConsoleService},
    {"xboxone_chat_set_communication_relationship", 3, F_ConsoleService},
    {"xboxone_set_service_configuration_id", 1, F_ConsoleService},
    {"xboxone_read_player_leaderboard", 4, F_ConsoleService}, {"xboxlive_get_user_count", 0, F_ConsoleService},
    {"xboxlive_get_user", 1, F_ConsoleService}, {"xboxlive_get_activating_user", 1, F_ConsoleService},
    {"xboxlive_user_is_active", 1, F_ConsoleService}, {"xboxlive_user_is_guest", 1, F_ConsoleService},
    {"xboxlive_user_is_signed_in", 1, F_ConsoleService}, {"xboxlive_user_is_signing_in", 1, F_ConsoleService},
    {"xboxlive_user_is_remote", 1, F_ConsoleService}, {"xboxlive_gamedisplayname_for_user", 1, F_ConsoleService},
    {"xboxlive_appdisplayname_for_user", 1, F_ConsoleService}, {"xboxlive_gamertag_for_user", -1, F_ConsoleService},
    {"xboxlive_user_id_for_user", 1, F_ConsoleService}, {"xboxlive_agegroup_for_user", 1, F_ConsoleService},
    {"xboxlive_gamerscore_for_user", 1, F_ConsoleService}, {"xboxlive_reputation_for_user", 1, F_ConsoleService},
    {"xboxlive_user_for_pad", 1, F_ConsoleService}, {"xboxlive_pad_count_for_user", 1, F_ConsoleService},
    {"xboxlive_pad_for_user", 2, F_ConsoleService}, {"xboxlive_sponsor_for_user", 2, F_ConsoleService},
    {"xboxlive_show_account_picker", 2, F_ConsoleService},
    {"xboxlive_sprite_add_from_gamerpicture", 4, F_ConsoleService},
    {"xboxlive_show_profile_card_for_user", 2, F_ConsoleService},
    {"xboxlive_verify_string_async", 2, F_ConsoleService}, {"xboxlive_get_store_id", 2, F_ConsoleService},
    {"xboxlive_get_token_and_signature", -1, F_ConsoleService},
    {"xboxlive_generate_player_session_id", 0, F_ConsoleService},
    {"xboxlive_read_player_leaderboard", 4, F_ConsoleService}, {"xboxlive_set_savedata_user", 1, F_ConsoleService},
    {"xboxlive_get_savedata_user", 0, F_ConsoleService}, {"xboxlive_get_file_error", 0, F_ConsoleService},
    {"uwp_was_terminated", 0, F_ConsoleService}, {"uwp_is_suspending", 0, F_ConsoleService},
    {"uwp_is_constrained", 0, F_ConsoleService}, {"uwp_suspend", 0, F_ConsoleService},
    {"uwp_show_help", 1, F_ConsoleService}, {"uwp_check_privilege", 3, F_ConsoleService},
    {"uwp_get_app_receipt", 0, F_ConsoleService}, {"xboxlive_fire_event", -1, F_ConsoleService},
    {"xboxlive_get_stats_for_user", -1, F_ConsoleService}, {"xboxlive_stats_setup", 2, F_ConsoleService},
    {"xboxlive_stats_set_stat_real", 3, F_ConsoleService}, {"xboxlive_stats_set_stat_int", 3, F_ConsoleService},
    {"xboxlive_stats_set_stat_string", 3, F_ConsoleService}, {"xboxlive_stats_delete_stat", 2, F_ConsoleService},
    {"xboxlive_stats_get_stat", 2, F_ConsoleService}, {"xboxlive_stats_get_stat_names", 1, F_ConsoleService},
    {"xboxlive_stats_add_user", 1, F_ConsoleService}, {"xboxlive_stats_remove_user", 1, F_ConsoleService},
    {"xboxlive_stats_flush_user", 2, F_ConsoleService}, {"xboxlive_stats_get_leaderboard", 6, F_ConsoleService},
    {"xboxlive_stats_get_social_leaderboard", 7, F_ConsoleService},
    {"xboxlive_achievements_set_progress", 3, F_ConsoleService},
    {"xboxlive_set_rich_presence", 3, F_ConsoleService}, {"xboxlive_matchmaking_create", -1, F_ConsoleService},
    {"xboxlive_matchmaking_find", -1, F_ConsoleService}, {"xboxlive_matchmaking_start", 1, F_ConsoleService},
    {"xboxlive_matchmaking_stop", 1, F_ConsoleService},
    {"xboxlive_matchmaking_session_get_users", 1, F_ConsoleService},
    {"xboxlive_matchmaking_session_leave", 1, F_ConsoleService},
    {"xboxlive_matchmaking_send_invites", 3, F_ConsoleService},
    {"xboxlive_matchmaking_set_joinable_session", 2, F_ConsoleService},
    {"xboxlive_matchmaking_join_invite", 4, F_ConsoleService},
    {"xboxlive_matchmaking_join_session", 3, F_ConsoleService},
    {"xboxlive_matchmaking_set_find_timeout", 1, F_ConsoleService},
    {"xboxlive_chat_add_user_to_channel", 2, F_ConsoleService},
    {"xboxlive_chat_remove_user_from_channel", 2, F_ConsoleService},
    {"xboxlive_chat_set_muted", 2, F_ConsoleService}, {"xboxlive_chat_get_muted", 1, F_ConsoleService},
    {"xboxlive_chat_add_user", 1, F_ConsoleService}, {"xboxlive_chat_remove_user", 1, F_ConsoleService},
    {"xboxlive_chat_set_communication_relationship", 3, F_ConsoleService},
    {"xboxlive_set_service_configuration_id", 1, F_ConsoleService},
    {"psn_get_leaderboard_score_range", 4, F_ConsoleService}, {"psn_default_user_name", 0, F_ConsoleService},
    {"psn_name_for_pad", 1, F_ConsoleService}, {"psn_account_id_for_pad", 1, F_ConsoleService},
    {"psn_unlock_trophy", 2, F_ConsoleService}, {"psn_get_trophy_unlock_state", 1, F_ConsoleService},
    {"psn_init_np_libs", 3, F_ConsoleService}, {"psn_exit_np_libs", 0, F_ConsoleService},
    {"psn_get_leaderboard_score", 2, F_ConsoleService}, {"psn_post_leaderboard_score", 3, F_ConsoleService},
    {"psn_post_leaderboard_score_comment", 4, F_ConsoleService}, {"psn_check_np_availability", 2, F_ConsoleService},
    {"psn_tick_error_dialog", 0, F_ConsoleService}, {"psn_get_friends_scores", 4, F_ConsoleService},
    {"psn_name_for_user", 1, F_ConsoleService}, {"psn_default_user", 0, F_ConsoleService},
    {"psn_user_for_pad", 1, F_ConsoleService}, {"matchmaking_reset_create_params", 0, F_ConsoleService},
    {"matchmaking_add_create_param", 2, F_ConsoleService}, {"matchmaking_session_create", 2, F_ConsoleService},
    {"matchmaking_session_get_users", 1, F_ConsoleService}, {"matchmaking_session_get_owner", 1, F_ConsoleService},
    {"matchmaking_session_set_closed", 1, F_ConsoleService}, {"matchmaking_session_set_open", 1, F_ConsoleService},
    {"matchmaking_session_set_hidden", 1, F_ConsoleService}, {"matchmaking_reset_find_params", 0, F_ConsoleService},
    {"matchmaking_add_find_param", 3, F_ConsoleService}, {"matchmaking_session_find", 0, F_ConsoleService},
    {"matchmaking_session_join", 1, F_ConsoleService}, {"matchmaking_session_leave", 1, F_ConsoleService},
    {"matchmaking_session_update", 1, F_ConsoleService}, {"matchmaking_start", 2, F_ConsoleService},
    {"matchmaking_stop", 0, F_ConsoleService}, {"matchmaking_session_invite_start", 1, F_ConsoleService},
    {"matchmaking_send_invites_no_ui", 4, F_ConsoleService}, {"matchmaking_send_invites", 3, F_ConsoleService},
    {"matchmaking_tick_invites", 0, F_ConsoleService}, {"matchmaking_join_invite", 1, F_ConsoleService},
    {"psn_np_check_plus", 3, F_ConsoleService}, {"psn_np_commerce_dialog_open", 3, F_ConsoleService},
    {"psn_np_commerce_dialog_tick", 0, F_ConsoleService}, {"psn_np_notify_plus_feature", 3, F_ConsoleService},
    {"psn_set_content_restriction", 1, F_ConsoleService}, {"psn_load_modules", 0, F_ConsoleService},
    {"psn_get_avatar_url", 1, F_ConsoleService}, {"psn_get_tus_data", 2, F_ConsoleService},
    {"psn_set_tus_data", 4, F_ConsoleService}, {"psn_get_tus_variable", 2, F_ConsoleService},
    {"psn_set_tus_variable", 3, F_ConsoleService}, {"psn_delete_tus_data", 2, F_ConsoleService},
    {"psn_content_restriction_add", 2, F_ConsoleService}, {"psn_mask_profanity", 1, F_ConsoleService},
    {"psn_tick", 0, F_ConsoleService}, {"psn_init_trophy", 1, F_ConsoleService},
    {"psn_init_leaderboard", 1, F_ConsoleService}, {"psn_np_status", 1, F_ConsoleService},
    {"psn_show_error_dialog", 1, F_ConsoleService}, {"ps4_gamepad_reset_color", 1, F_ConsoleService},
    {"ps4_gamepad_reset_colour", 1, F_ConsoleService}, {"psn_get_entitlement_list", 0, F_ConsoleService},
    {"video_open", 1, F_ConsoleService}, {"video_close", 0, F_ConsoleService}, {"video_draw", 0, F_ConsoleService},
    {"video_set_volume", 1, F_ConsoleService}, {"switch_get_operation_mode", 0, F_ConsoleService},
    {"switch_get_performance_mode", 0, F_ConsoleService}, {"switch_set_performance_config", 2, F_ConsoleService},
    {"switch_set_cpu_boost_mode", 1, F_ConsoleService}, {"switch_get_performance_config", 1, F_ConsoleService},
    {"switch_language_get_desired_language", 0, F_ConsoleService},
    {"switch_set_local_network_mode", 1, F_ConsoleService},
    {"switch_controller_vibration_permitted", 0, F_ConsoleService},
    {"switch_controller_show_strap_guide", 0, F_ConsoleService},
    {"switch_controller_support_show", 0, F_ConsoleService},
    {"switch_controller_support_set_defaults", 0, F_ConsoleService},
    {"switch_controller_support_set_all", 8, F_ConsoleService},
    {"switch_controller_support_set_identification_color", 2, F_ConsoleService},
    {"switch_controller_support_set_identification_colour", 2, F_ConsoleService},
    {"switch_controller_support_set_show_explain_text", 1, F_ConsoleService},
    {"switch_controller_support_set_show_identification_colors", 1, F_ConsoleService},
    {"switch_controller_support_set_show_identification_colours", 1, F_ConsoleService},
    {"switch_controller_support_set_left_justify", 1, F_ConsoleService},
    {"switch_controller_support_set_permit_joycon_dual", 1, F_ConsoleService},
    {"switch_controller_support_set_singleplayer_only", 1, F_ConsoleService},
    {"switch_controller_support_set_maintain_connections", 1, F_ConsoleService},
    {"switch_controller_support_set_player_min", 1, F_ConsoleService},
    {"switch_controller_support_set_player_max", 1, F_ConsoleService},
    {"switch_controller_support_set_explain_text", 2, F_ConsoleService},
    {"switch_controller_support_get_player_count", 0, F_ConsoleService},
    {"switch_controller_support_get_selected_id", 0, F_ConsoleService},
    {"switch_controller_joycon_set_holdtype", 1, F_ConsoleService},
    {"switch_controller_joycon_get_holdtype", 0, F_ConsoleService},
    {"switch_controller_joycon_left_connected", 1, F_ConsoleService},
    {"switch_controller_joycon_right_connected", 1, F_ConsoleService},
    {"switch_controller_set_supported_styles", 1, F_ConsoleService},
    {"switch_controller_get_supported_styles", 0, F_ConsoleService},
    {"switch_controller_set_handheld_activation_mode", 1, F_ConsoleService},
    {"switch_controller_get_handheld_activation_mode", 0, F_ConsoleService},
    {"switch_controller_vibrate_hd", 6, F_ConsoleService}, {"switch_controller_acceleration", -1, F_ConsoleService},
    {"switch_controller_angular_velocity", -1, F_ConsoleService},
    {"switch_controller_direction", -1, F_ConsoleService}, {"switch_controller_angle", -1, F_ConsoleService},
    {"switch_controller_is_at_rest", -1, F_ConsoleService},
    {"switch_controller_get_sixaxis_handle_count", 1, F_ConsoleService},
    {"switch_controller_set_gyro_zero_drift_mode", 2, F_ConsoleService},
    {"switch_controller_get_gyro_zero_drift_mode", 3, F_ConsoleService},
    {"switch_controller_is_sensor_fusion_enabled", 2, F_ConsoleService},
    {"switch_controller_enable_sensor_fusion", 3, F_ConsoleService},
    {"switch_controller_set_sensor_fusion_params", 4, F_ConsoleService},
    {"switch_controller_get_sensor_fusion_params", 2, F_ConsoleService},
    {"switch_controller_reset_sensor_fusion_params", 2, F_ConsoleService},
    {"switch_screenshot_disable", 0, F_ConsoleService}, {"switch_screenshot_enable", 0, F_ConsoleService},
    {"switch_screenshot_set_orientation", 1, F_ConsoleService}, {"switch_recording_enable", 0, F_ConsoleService},
    {"switch_recording_disable", 0, F_ConsoleService}, {"switch_save_data_mount", 1, F_ConsoleService},
    {"switch_save_data_commit", 0, F_ConsoleService}, {"switch_save_data_unmount", 0, F_ConsoleService},
    {"switch_theme_set", 1, F_ConsoleService}, {"switch_add_ssl_certificate", 2, F_ConsoleService},
    {"switch_accounts_get_accounts", 0, F_ConsoleService}, {"switch_accounts_get_nickname", 1, F_ConsoleService},
    {"switch_accounts_get_handle", 1, F_ConsoleService},
    {"switch_accounts_open_preselected_user", 0, F_ConsoleService},
    {"switch_accounts_open_user", 1, F_ConsoleService}, {"switch_accounts_close_user", 1, F_ConsoleService},
    {"switch_accounts_login_user", 1, F_ConsoleService}, {"switch_accounts_is_user_open", 1, F_ConsoleService},
    {"switch_accounts_is_user_online", 1, F_ConsoleService},
    {"switch_accounts_select_account", -1, F_ConsoleService},
    {"switch_accounts_get_online_token", 1, F_ConsoleService},
    {"switch_accounts_network_service_available", 1, F_ConsoleService},
    {"switch_irsensor_get_mode", 1, F_ConsoleService}, {"switch_irsensor_set_mode", 2, F_ConsoleService},
    {"switch_accounts_get_netid", 1, F_ConsoleService},
    {"switch_irsensor_common_config_set_all", 5, F_ConsoleService},
    {"switch_irsensor_common_config_set_exposure_time", 2, F_ConsoleService},
    {"switch_irsensor_common_config_set_light_target", 2, F_ConsoleService},
    {"switch_irsensor_common_config_set_gain", 2, F_ConsoleService},
    {"switch_irsensor_common_config_is_negative_image_used", 2, F_ConsoleService},
    {"switch_irsensor_cluster_config_set_defaults", 1, F_ConsoleService},
    {"switch_irsensor_cluster_config_set_window_of_interest", 5, F_ConsoleService},
    {"switch_irsensor_cluster_config_set_object_pixel_count_min", 2, F_ConsoleService},
    {"switch_irsensor_cluster_config_set_object_pixel_count_max", 2, F_ConsoleService},
    {"switch_irsensor_cluster_config_set_object_intensity_min", 2, F_ConsoleService},
    {"switch_irsensor_cluster_config_set_external_light_filtering", 2, F_ConsoleService},
    {"switch_irsensor_cluster_create_state_buffer", 1, F_ConsoleService},
    {"switch_irsensor_moment_config_set_defaults", 1, F_ConsoleService},
    {"switch_irsensor_moment_config_set_window_of_interest", 5, F_ConsoleService},
    {"switch_irsensor_moment_config_set_preprocess", 2, F_ConsoleService},
    {"switch_irsensor_moment_config_set_preprocess_intensity_threshold", 2, F_ConsoleService},
    {"switch_irsensor_moment_create_state_buffer", 1, F_ConsoleService},
    {"switch_irsensor_image_config_set_defaults", 1, F_ConsoleService},
    {"switch_irsensor_image_config_set_format", 2, F_ConsoleService},
    {"switch_irsensor_image_config_set_orig_format", 2, F_ConsoleService},
    {"switch_irsensor_image_config_set_trimming_format", 2, F_ConsoleService},
    {"switch_irsensor_image_config_set_trimming_start", 3, F_ConsoleService},
    {"switch_irsensor_image_config_set_external_light_filtering", 2, F_ConsoleService},
    {"switch_irsensor_image_create_state_buffers", 1, F_ConsoleService},
    {"switch_irsensor_hand_config_set_mode", 2, F_ConsoleService},
    {"switch_irsensor_hand_create_state_buffers", 1, F_ConsoleService}, {"switch_bnvib_load", 1, F_ConsoleService},
    {"switch_bnvib_unload", 1, F_ConsoleService}, {"switch_bnvib_get_value", 2, F_ConsoleService},
    {"switch_bnvib_is_looping", 1, F_ConsoleService}, {"switch_bnvib_get_loop_end_position", 1, F_ConsoleService},
    {"switch_bnvib_get_loop_interval", 1, F_ConsoleService},
    {"switch_bnvib_get_loop_start_position", 1, F_ConsoleService}, {"switch_bnvib_get_length", 1, F_ConsoleService},
    {"switch_bnvib_get_sampling_rate", 1, F_ConsoleService}, {"switch_matchmaking_start", 1, F_ConsoleService},
    {"switch_matchmaking_stop", 1, F_ConsoleService}, {"switch_matchmaking_session_create", 7, F_ConsoleService},
    {"switch_matchmaking_session_leave", 2, F_ConsoleService},
    {"switch_matchmaking_session_find", 3, F_ConsoleService},
    {"switch_matchmaking_session_join", 2, F_ConsoleService},
    {"switch_matchmaking_session_autojoin", 7, F_ConsoleService},
    {"switch_gameserver_login_user", 3, F_ConsoleService}, {"switch_gameserver_logout_user", 1, F_ConsoleService},
    {"switch_controller_get_default joycon_assignment", 0, F_ConsoleService},
    {"switch_controller_set_default_joycon_assignment", 1, F_ConsoleService},
    {"switch_controller_start_lr_assignment", 0, F_ConsoleService},
    {"switch_controller_stop_lr_assignment", 0, F_ConsoleService},
    {"switch_leaderboard_get_scores", -1, F_ConsoleService}, {"switch_leaderboard_post_score", 3, F_ConsoleService},
    {"switch_leaderboard_post_common_data", -1, F_ConsoleService},
    {"switch_error_show_os_code", 1, F_ConsoleService}, {"switch_show_store", -1, F_ConsoleService},
    {"switch_show_store_product_details", -1, F_ConsoleService},
    {"switch_show_store_aoc_list", -1, F_ConsoleService}, {"switch_error_get_os_code_info", 1, F_ConsoleService},
    {"switch_error_begin", 0, F_ConsoleService}, {"switch_error_end", 0, F_ConsoleService},
    {"switch_error_set_application_code", 1, F_ConsoleService},
    {"switch_error_set_dialog_message", 1, F_ConsoleService},
    {"switch_error_set_fullscreen_message", 1, F_ConsoleService},
    {"switch_error_set_language_code", 1, F_ConsoleService}, {"switch_query_store", 2, F_ConsoleService},
    {"switch_mount_aoc_content", 0, F_ConsoleService}, {"switch_free_communication_start", 1, F_ConsoleService},
    {"switch_free_communication_end", 0, F_ConsoleService},
    {"switch_free_communication_available", 0, F_ConsoleService}, {"switch_check_profanity", 1, F_ConsoleService},
    {"switch_mask_profanity", 1, F_ConsoleService},
};

// Takes the table as a reference to an array, so N is deduced and the loop covers exactly its
// rows; there is no end marker or separate length to keep in step when rows are added. A plain
// pointer to rows would not match this parameter.
template <size_t N>
void Stubs_Register(const StubRow (&rows)[N])
{
    // Rows are registered in table order. The call wants the function before the count, the
    // reverse of the row: {"ads_move", 3, F_AdsMove} becomes Code_Function_Add("ads_move",
    // F_AdsMove, 3, false). The names are string literals, so the pointers handed over stay valid
    // for the whole run.
    for (const StubRow& row : rows)
        Code_Function_Add(row.name, row.function, row.count, false);
}

} // namespace

// Adds the advertising, clickable, rating, social and phone-tile names. The purchase and console
// tables have functions of their own, which PlatformServices_RegisterFunctions calls as separate
// steps; this one runs there between the URL and the OS builtins.
void PlatformStubs_Register()
{
    Stubs_Register(STORE_AND_SOCIAL_STUBS);
}

// Runs as the last step of PlatformServices_RegisterFunctions. To give one of these names a real
// implementation, its row has to be changed or removed, because this step would otherwise still
// register the name with F_ConsoleService.
void ConsoleStubs_Register()
{
    Stubs_Register(CONSOLE_STUBS);
}

// Comes before Platform_InitAchievements and the other builtin families in
// PlatformServices_RegisterFunctions. It needs none of their state: the table is constant data,
// and its handler uses only the console, and that not before a script calls it.
void IAP_RegisterFunctions()
{
    Stubs_Register(IAP_STUBS);
}

// Registers the uwp_ rows of SHELL_STUBS as well as the win8_ ones, despite its name.
// PlatformServices_RegisterFunctions does not include this step, so registering the shell names
// takes a call of its own.
void Win8_RegisterFunctions()
{
    Stubs_Register(SHELL_STUBS);
}
