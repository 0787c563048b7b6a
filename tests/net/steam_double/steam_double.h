// The steering functions of the Steam test double, reached with dlsym on the library's handle.
#pragma once
#include <cstdint>

#include "net/steam/steam_api.h"

// Knobs, set with SteamDouble_SetKnob: the answers the double gives.
enum SteamDoubleKnob : int32_t {
    STEAM_KNOB_INIT_SAFE,       // SteamAPI_InitSafe's answer (default 1)
    STEAM_KNOB_NULL_INTERFACES, // bit n: the n-th interface asked for is null (default 0)
    STEAM_KNOB_APP_ID,          // ISteamUtils::GetAppID (default 12345)
    STEAM_KNOB_LOGGED_ON,       // ISteamUser::BLoggedOn (default 1)
    STEAM_KNOB_STORE_STATS,     // ISteamUserStats::StoreStats (default 1)
    STEAM_KNOB_ACCEPT,          // set, clear, reset and the Get calls (default 1)
    STEAM_KNOB_STAT_INT,        // GetStat, integer form
    STEAM_KNOB_STAT_FLOAT_MILLI,// GetStat, float form, in thousandths
    STEAM_KNOB_ACHIEVED,        // GetAchievement's flag
    STEAM_KNOB_SCREENSHOT,      // AddScreenshotToLibrary's handle
    STEAM_KNOB_COUNT
};

extern "C" {
typedef void (*SteamDouble_Reset_t)();
typedef void (*SteamDouble_SetKnob_t)(int32_t knob, int64_t value);
// Every recorded call so far, one a line.
typedef const char* (*SteamDouble_Log_t)();
typedef void (*SteamDouble_ClearLog_t)();
// Delivered to every callback registered for number in the next SteamAPI_RunCallbacks.
typedef void (*SteamDouble_QueueCallback_t)(int32_t number, const void* data, int32_t size);
// Delivered to the call result registered for call in the next SteamAPI_RunCallbacks.
typedef void (*SteamDouble_QueueCallResult_t)(SteamAPICall_t call, const void* data, int32_t size, bool ioFailure);
// The callback numbers registered now, in order of registration, comma-separated; call results as "call:<n>".
typedef const char* (*SteamDouble_Registered_t)();
// Adds an entry that GetDownloadedLeaderboardEntry hands out, with its persona name and details.
typedef void (*SteamDouble_AddEntry_t)(uint64_t steamId, int32_t rank, int32_t score, const char* persona,
                                       const int32_t* details, int32_t detailCount);
// Passes text to the warning hook the client was given.
typedef void (*SteamDouble_Warn_t)(int32_t severity, const char* text);
// The last details passed to UploadLeaderboardScore.
typedef int32_t (*SteamDouble_LastDetails_t)(int32_t* out, int32_t max);
}
