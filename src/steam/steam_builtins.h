// The Steam builtins of every family, and the leaderboard start-up.
#pragma once
#include "core/rvalue.h"

// Declares the functions through which scripts reach Steam, all with one signature, so that a
// caller can treat them alike: arguments come in args and the answer goes out through result. Much
// of the work is asynchronous. A leaderboard upload or download only hands back a number at once,
// and the outcome follows as a Steam event carrying that same number. The leaderboard calls also
// share a list of board names that Steam_Leaderboards_Init sets up.
class CInstance;

// The definitions write this parameter list out in full, so a change here must be made in each of
// them too; otherwise they become separate overloads and the declared functions have no body.
#define STEAM_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

STEAM_BUILTIN(F_SteamInitialised);
STEAM_BUILTIN(F_SteamSetAchievement);
STEAM_BUILTIN(F_SteamGetAchievement);
STEAM_BUILTIN(F_SteamClearAchievement);
STEAM_BUILTIN(F_SteamSetStatInt);
STEAM_BUILTIN(F_SteamSetStatFloat);
STEAM_BUILTIN(F_SteamSetStatAvgRate);
STEAM_BUILTIN(F_SteamGetStatInt);
STEAM_BUILTIN(F_SteamGetStatFloat);
STEAM_BUILTIN(F_SteamResetAllStats);
STEAM_BUILTIN(F_SteamResetAllStatsAchievements);
STEAM_BUILTIN(F_SteamStatsReady);
STEAM_BUILTIN(F_SteamIsScreenshotRequested);
STEAM_BUILTIN(F_SteamSendScreenshot);
// Only starts the lookup or creation of a board; its result does not say whether the board exists
// yet.
STEAM_BUILTIN(F_SteamCreateLeaderboard);
// The four upload calls return a post id, which comes back as "post_id" in the
// "leaderboard_upload" event.
STEAM_BUILTIN(F_SteamUploadScore);
STEAM_BUILTIN(F_SteamUploadScoreExt);
STEAM_BUILTIN(F_SteamUploadScoreBuffer);
STEAM_BUILTIN(F_SteamUploadScoreBufferExt);
// The three download calls return a request id, which comes back as "id" in the
// "leaderboard_download" event.
STEAM_BUILTIN(F_SteamDownloadScores);
STEAM_BUILTIN(F_SteamDownloadScoresAroundUser);
STEAM_BUILTIN(F_SteamDownloadFriendsScores);

// Friends, overlay, user and apps.
STEAM_BUILTIN(F_SteamActivateOverlay);
STEAM_BUILTIN(F_SteamActivateOverlayBrowser);
STEAM_BUILTIN(F_SteamActivateOverlayUser);
STEAM_BUILTIN(F_SteamActivateOverlayStore);
STEAM_BUILTIN(F_SteamIsOverlayEnabled);
STEAM_BUILTIN(F_SteamIsOverlayActivated);
STEAM_BUILTIN(F_SteamGetPersonaName);
STEAM_BUILTIN(F_SteamGetUserPersonaName);
STEAM_BUILTIN(F_SteamIsUserLoggedOn);
STEAM_BUILTIN(F_SteamGetUserSteamId);
STEAM_BUILTIN(F_SteamGetUserAccountId);
STEAM_BUILTIN(F_SteamGetAppId);
STEAM_BUILTIN(F_SteamCurrentGameLanguage);
STEAM_BUILTIN(F_SteamAvailableLanguages);

// Cloud files.
STEAM_BUILTIN(F_SteamIsCloudEnabledForApp);
STEAM_BUILTIN(F_SteamIsCloudEnabledForAccount);
STEAM_BUILTIN(F_SteamFilePersisted);
STEAM_BUILTIN(F_SteamGetQuotaTotal);
STEAM_BUILTIN(F_SteamGetQuotaFree);
STEAM_BUILTIN(F_SteamFileWrite);
STEAM_BUILTIN(F_SteamFileWriteFile);
STEAM_BUILTIN(F_SteamFileRead);
STEAM_BUILTIN(F_SteamFileDelete);
STEAM_BUILTIN(F_SteamFileExists);
STEAM_BUILTIN(F_SteamFileSize);
STEAM_BUILTIN(F_SteamFileShare);

// Workshop items.
STEAM_BUILTIN(F_SteamUGCDownload);
STEAM_BUILTIN(F_SteamUGCCreateItem);
STEAM_BUILTIN(F_SteamUGCStartItemUpdate);
STEAM_BUILTIN(F_SteamUGCSetItemTitle);
STEAM_BUILTIN(F_SteamUGCSetItemDescription);
STEAM_BUILTIN(F_SteamUGCSetItemVisibility);
STEAM_BUILTIN(F_SteamUGCSetItemTags);
STEAM_BUILTIN(F_SteamUGCSetItemContent);
STEAM_BUILTIN(F_SteamUGCSetItemPreview);
STEAM_BUILTIN(F_SteamUGCSubmitItemUpdate);
STEAM_BUILTIN(F_SteamUGCGetItemUpdateProgress);
STEAM_BUILTIN(F_SteamUGCSubscribeItem);
STEAM_BUILTIN(F_SteamUGCUnsubscribeItem);
STEAM_BUILTIN(F_SteamUGCNumSubscribedItems);
STEAM_BUILTIN(F_SteamUGCGetSubscribedItems);
STEAM_BUILTIN(F_SteamUGCGetItemInstallInfo);
STEAM_BUILTIN(F_SteamUGCGetItemUpdateInfo);
STEAM_BUILTIN(F_SteamUGCRequestItemDetails);
STEAM_BUILTIN(F_SteamUGCCreateQueryUser);
STEAM_BUILTIN(F_SteamUGCCreateQueryUserEx);
STEAM_BUILTIN(F_SteamUGCCreateQueryAll);
STEAM_BUILTIN(F_SteamUGCCreateQueryAllEx);
STEAM_BUILTIN(F_SteamUGCQuerySetCloudFilenameFilter);
STEAM_BUILTIN(F_SteamUGCQuerySetMatchAnyTag);
STEAM_BUILTIN(F_SteamUGCQuerySetSearchText);
STEAM_BUILTIN(F_SteamUGCQuerySetRankedByTrendDays);
STEAM_BUILTIN(F_SteamUGCQueryAddRequiredTag);
STEAM_BUILTIN(F_SteamUGCQueryAddExcludedTag);
STEAM_BUILTIN(F_SteamUGCQuerySetReturnLongDescription);
STEAM_BUILTIN(F_SteamUGCQuerySetReturnTotalOnly);
STEAM_BUILTIN(F_SteamUGCQuerySetAllowCachedResponse);
STEAM_BUILTIN(F_SteamUGCSendQuery);

// Allocates the list of board names with room for 64 and sets its count to zero.
void Steam_Leaderboards_Init();
