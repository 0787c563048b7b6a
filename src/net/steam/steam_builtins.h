// The Steam builtins of statistics, achievements, leaderboards and screenshots, and the leaderboard start-up.
#pragma once
#include "core/rvalue.h"

// Declares the script-facing Steam handlers with one shared signature, so that every one of them
// can be handed to the builtin table as a plain function; a handler takes its arguments from args
// and answers through result.
class CInstance;

// Expands to a declaration head without a semicolon, so it serves a prototype as well as a
// definition with a body.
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
STEAM_BUILTIN(F_SteamCreateLeaderboard);
STEAM_BUILTIN(F_SteamUploadScore);
STEAM_BUILTIN(F_SteamUploadScoreExt);
STEAM_BUILTIN(F_SteamUploadScoreBuffer);
STEAM_BUILTIN(F_SteamUploadScoreBufferExt);
STEAM_BUILTIN(F_SteamDownloadScores);
STEAM_BUILTIN(F_SteamDownloadScoresAroundUser);
STEAM_BUILTIN(F_SteamDownloadFriendsScores);

bool Steam_StatsReady();
void Steam_Leaderboards_Init();
