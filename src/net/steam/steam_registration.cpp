// Steam's start and the registration of its builtins in their family's order.
#include "net/steam/steam.h"
#include "net/steam/steam_builtins.h"
#include "script/builtin_table.h"

// The overlay, persona, cloud-file, user, application and workshop rows join at their places in this
// order once their families exist.
void Steam_RegisterFunctions()
{
    // The start comes before the first row, and no outcome of it is tested here: the rows are
    // added either way, so a script that names them finds an entry.
    Steam_Init();
    Code_Function_Add("steam_initialised", F_SteamInitialised, 0, false);
    Code_Function_Add("steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0, false);
    Code_Function_Add("steam_send_screenshot", F_SteamSendScreenshot, 3, false);
    Code_Function_Add("steam_set_achievement", F_SteamSetAchievement, 1, false);
    Code_Function_Add("steam_get_achievement", F_SteamGetAchievement, 1, false);
    Code_Function_Add("steam_clear_achievement", F_SteamClearAchievement, 1, false);
    Code_Function_Add("steam_set_stat_int", F_SteamSetStatInt, 2, false);
    Code_Function_Add("steam_set_stat_float", F_SteamSetStatFloat, 2, false);
    Code_Function_Add("steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3, false);
    Code_Function_Add("steam_get_stat_int", F_SteamGetStatInt, 1, false);
    Code_Function_Add("steam_get_stat_float", F_SteamGetStatFloat, 1, false);
    // Average-rate stats have a setter of their own, because UpdateAvgRateStat takes a count and a
    // session length, but the interface has no matching getter. Reading one goes through the float
    // handler, so a change to F_SteamGetStatFloat alters both script names.
    Code_Function_Add("steam_get_stat_avg_rate", F_SteamGetStatFloat, 1, false);
    Code_Function_Add("steam_reset_all_stats", F_SteamResetAllStats, 0, false);
    Code_Function_Add("steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0, false);
    Code_Function_Add("steam_stats_ready", F_SteamStatsReady, 0, false);
    Code_Function_Add("steam_create_leaderboard", F_SteamCreateLeaderboard, 3, false);
    Code_Function_Add("steam_upload_score", F_SteamUploadScore, 2, false);
    Code_Function_Add("steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3, false);
    Code_Function_Add("steam_download_scores", F_SteamDownloadScores, 3, false);
    Code_Function_Add("steam_download_friends_scores", F_SteamDownloadFriendsScores, 1, false);
    // The upload names each pair with a separate handler. This row and the ext row below both
    // register 3 arguments, so the count would not reveal two handlers that were swapped.
    Code_Function_Add("steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3, false);
    Code_Function_Add("steam_upload_score_ext", F_SteamUploadScoreExt, 3, false);
    Code_Function_Add("steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4, false);
}
