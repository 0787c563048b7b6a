// Steam's start and the registration of its builtins in their family's order.
#include "steam/steam.h"
#include "steam/steam_builtins.h"
#include "script/builtin_table.h"

// Every name is added whatever Steam's start gave; without Steam each builtin answers "not running".
void Steam_RegisterFunctions()
{
    // Runs first, but its outcome is not looked at here: Steam_Init returns nothing, and the shown
    // handlers test for Steam again on each call. It needs Steam_Configure to have run before it,
    // since with an app id of 0 and no earlier request it returns without loading the library.
    Steam_Init();
    // The third value is the number of script arguments. It agrees with the indexes the shown
    // handlers read: steam_send_screenshot has 3 and reads args 0 to 2.
    Code_Function_Add("steam_activate_overlay", F_SteamActivateOverlay, 1, false);
    Code_Function_Add("steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0, false);
    Code_Function_Add("steam_is_overlay_activated", F_SteamIsOverlayActivated, 0, false);
    Code_Function_Add("steam_get_persona_name", F_SteamGetPersonaName, 0, false);
    Code_Function_Add("steam_initialised", F_SteamInitialised, 0, false);
    Code_Function_Add("steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0, false);
    Code_Function_Add("steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0, false);
    // Takes the cloud name alone. The answer has three values: 1 for yes, 0 for no and -1 when
    // remote storage cannot be had, so a script must not treat it as a plain boolean.
    Code_Function_Add("steam_file_persisted", F_SteamFilePersisted, 1, false);
    // This and the next name share one quota query and differ only in which of its two numbers
    // they return.
    Code_Function_Add("steam_get_quota_total", F_SteamGetQuotaTotal, 0, false);
    Code_Function_Add("steam_get_quota_free", F_SteamGetQuotaFree, 0, false);
    // Arguments are the cloud name, the text and the length to write. The handler leaves its count
    // parameter unnamed and reads args 0 to 2 regardless, so this 3 must stay in step with it.
    Code_Function_Add("steam_file_write", F_SteamFileWrite, 3, false);
    // The cloud name comes first and the local file second; swapping them would look for a local
    // file under the cloud name.
    Code_Function_Add("steam_file_write_file", F_SteamFileWriteFile, 2, false);
    // Answers with text, so its failure value is an empty string where the numeric file builtins
    // give -1 or 0. An empty cloud file gives the same answer.
    Code_Function_Add("steam_file_read", F_SteamFileRead, 1, false);
    Code_Function_Add("steam_file_delete", F_SteamFileDelete, 1, false);
    Code_Function_Add("steam_file_exists", F_SteamFileExists, 1, false);
    Code_Function_Add("steam_file_size", F_SteamFileSize, 1, false);
    // Answers before the upload has finished; the outcome reaches the console later, through a
    // call result delivered while Steam's callbacks are pumped.
    Code_Function_Add("steam_file_share", F_SteamFileShare, 1, false);
    // Asking also clears the request: after one key press the first call gives 1 and the next
    // gives 0, so a script should ask in one place only.
    Code_Function_Add("steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0, false);
    // Arguments are the file name, width and height. A file that cannot be found gives -1, the
    // same answer as when Steam is not running.
    Code_Function_Add("steam_send_screenshot", F_SteamSendScreenshot, 3, false);
    Code_Function_Add("steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0, false);
    Code_Function_Add("steam_get_user_steam_id", F_SteamGetUserSteamId, 0, false);
    Code_Function_Add("steam_current_game_language", F_SteamCurrentGameLanguage, 1, false);
    Code_Function_Add("steam_available_languages", F_SteamAvailableLanguages, 1, false);
    Code_Function_Add("steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1, false);
    Code_Function_Add("steam_activate_overlay_user", F_SteamActivateOverlayUser, 2, false);
    Code_Function_Add("steam_activate_overlay_store", F_SteamActivateOverlayStore, 1, false);
    Code_Function_Add("steam_get_user_persona_name", F_SteamGetUserPersonaName, 1, false);
    Code_Function_Add("steam_set_achievement", F_SteamSetAchievement, 1, false);
    Code_Function_Add("steam_get_achievement", F_SteamGetAchievement, 1, false);
    Code_Function_Add("steam_clear_achievement", F_SteamClearAchievement, 1, false);
    Code_Function_Add("steam_set_stat_int", F_SteamSetStatInt, 2, false);
    Code_Function_Add("steam_set_stat_float", F_SteamSetStatFloat, 2, false);
    // Takes three arguments where the integer and float setters take two, so it cannot share their
    // handler.
    Code_Function_Add("steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3, false);
    Code_Function_Add("steam_get_stat_int", F_SteamGetStatInt, 1, false);
    Code_Function_Add("steam_get_stat_float", F_SteamGetStatFloat, 1, false);
    // Shares the float getter on purpose: Steam hands back an average-rate stat as a float, so
    // only the setter needs a handler of its own. A change to F_SteamGetStatFloat therefore
    // changes both names.
    Code_Function_Add("steam_get_stat_avg_rate", F_SteamGetStatFloat, 1, false);
    Code_Function_Add("steam_reset_all_stats", F_SteamResetAllStats, 0, false);
    Code_Function_Add("steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0, false);
    Code_Function_Add("steam_stats_ready", F_SteamStatsReady, 0, false);
    Code_Function_Add("steam_create_leaderboard", F_SteamCreateLeaderboard, 3, false);
    Code_Function_Add("steam_upload_score", F_SteamUploadScore, 2, false);
    Code_Function_Add("steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3, false);
    Code_Function_Add("steam_download_scores", F_SteamDownloadScores, 3, false);
    Code_Function_Add("steam_download_friends_scores", F_SteamDownloadFriendsScores, 1, false);
    Code_Function_Add("steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3, false);
    // Each ext form takes one argument more than its plain one: 3 against 2 here, and 4 against 3
    // for the buffer pair below.
    Code_Function_Add("steam_upload_score_ext", F_SteamUploadScoreExt, 3, false);
    Code_Function_Add("steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4, false);
    Code_Function_Add("steam_get_app_id", F_SteamGetAppId, 0, false);
    Code_Function_Add("steam_get_user_account_id", F_SteamGetUserAccountId, 0, false);
    Code_Function_Add("steam_ugc_download", F_SteamUGCDownload, 2, false);
    Code_Function_Add("steam_ugc_create_item", F_SteamUGCCreateItem, 2, false);
    // In Steam's UGC interface an update is started, filled in through setters and then submitted.
    // The names down to the submit follow that sequence, but the order of registration does not
    // enforce it on scripts.
    Code_Function_Add("steam_ugc_start_item_update", F_SteamUGCStartItemUpdate, 2, false);
    Code_Function_Add("steam_ugc_set_item_title", F_SteamUGCSetItemTitle, 2, false);
    Code_Function_Add("steam_ugc_set_item_description", F_SteamUGCSetItemDescription, 2, false);
    Code_Function_Add("steam_ugc_set_item_visibility", F_SteamUGCSetItemVisibility, 2, false);
    Code_Function_Add("steam_ugc_set_item_tags", F_SteamUGCSetItemTags, 2, false);
    Code_Function_Add("steam_ugc_set_item_content", F_SteamUGCSetItemContent, 2, false);
    Code_Function_Add("steam_ugc_set_item_preview", F_SteamUGCSetItemPreview, 2, false);
    Code_Function_Add("steam_ugc_submit_item_update", F_SteamUGCSubmitItemUpdate, 2, false);
    Code_Function_Add("steam_ugc_get_item_update_progress", F_SteamUGCGetItemUpdateProgress, 1, false);
    Code_Function_Add("steam_ugc_subscribe_item", F_SteamUGCSubscribeItem, 1, false);
    Code_Function_Add("steam_ugc_unsubscribe_item", F_SteamUGCUnsubscribeItem, 1, false);
    Code_Function_Add("steam_ugc_num_subscribed_items", F_SteamUGCNumSubscribedItems, 0, false);
    Code_Function_Add("steam_ugc_get_subscribed_items", F_SteamUGCGetSubscribedItems, 1, false);
    Code_Function_Add("steam_ugc_get_item_install_info", F_SteamUGCGetItemInstallInfo, 2, false);
    Code_Function_Add("steam_ugc_get_item_update_info", F_SteamUGCGetItemUpdateInfo, 2, false);
    Code_Function_Add("steam_ugc_request_item_details", F_SteamUGCRequestItemDetails, 2, false);
    Code_Function_Add("steam_ugc_create_query_user", F_SteamUGCCreateQueryUser, 4, false);
    // The ex form is a separate handler with 7 arguments against 4; the query over all items grows
    // from 3 to 5 in the same way.
    Code_Function_Add("steam_ugc_create_query_user_ex", F_SteamUGCCreateQueryUserEx, 7, false);
    Code_Function_Add("steam_ugc_create_query_all", F_SteamUGCCreateQueryAll, 3, false);
    Code_Function_Add("steam_ugc_create_query_all_ex", F_SteamUGCCreateQueryAllEx, 5, false);
    // The query setters down to the allow-cached one take two arguments each. Steam expects such
    // options to be set before the query is sent, which is the last name registered.
    Code_Function_Add("steam_ugc_query_set_cloud_filename_filter", F_SteamUGCQuerySetCloudFilenameFilter, 2, false);
    Code_Function_Add("steam_ugc_query_set_match_any_tag", F_SteamUGCQuerySetMatchAnyTag, 2, false);
    Code_Function_Add("steam_ugc_query_set_search_text", F_SteamUGCQuerySetSearchText, 2, false);
    Code_Function_Add("steam_ugc_query_set_ranked_by_trend_days", F_SteamUGCQuerySetRankedByTrendDays, 2, false);
    Code_Function_Add("steam_ugc_query_add_required_tag", F_SteamUGCQueryAddRequiredTag, 2, false);
    Code_Function_Add("steam_ugc_query_add_excluded_tag", F_SteamUGCQueryAddExcludedTag, 2, false);
    Code_Function_Add("steam_ugc_query_set_return_long_description", F_SteamUGCQuerySetReturnLongDescription, 2, false);
    Code_Function_Add("steam_ugc_query_set_return_total_only", F_SteamUGCQuerySetReturnTotalOnly, 2, false);
    Code_Function_Add("steam_ugc_query_set_allow_cached_response", F_SteamUGCQuerySetAllowCachedResponse, 2, false);
    Code_Function_Add("steam_ugc_send_query", F_SteamUGCSendQuery, 1, false);
}
