// The steering functions of the Steam test double, reached with dlsym on the library's handle.
#pragma once
#include <cstdint>
#include <cstdio>

#include "steam/steam_api.h"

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
    STEAM_KNOB_STEAM_ID,        // ISteamUser::GetSteamID (default 0x01100001000ABCDE)
    STEAM_KNOB_OVERLAY_ENABLED, // ISteamUtils::IsOverlayEnabled (default 1)
    STEAM_KNOB_USER_INFO_PENDING, // RequestUserInformation's answer: Steam must fetch first
    STEAM_KNOB_CLOUD_WRITE,     // FileWrite accepted (default 1)
    STEAM_KNOB_CLOUD_APP,       // IsCloudEnabledForApp (default 1)
    STEAM_KNOB_CLOUD_ACCOUNT,   // IsCloudEnabledForAccount
    STEAM_KNOB_QUOTA_TOTAL,     // GetQuota's total
    STEAM_KNOB_QUOTA_FREE,      // GetQuota's available
    STEAM_KNOB_SHORT_READ,      // FileRead gives one byte fewer than asked
    STEAM_KNOB_ZERO_CALLS,      // the asynchronous calls of the cloud, workshop give call handle 0
    STEAM_KNOB_UPDATE_STATUS,   // GetItemUpdateProgress's status
    STEAM_KNOB_BYTES_PROCESSED, // and its two byte counts
    STEAM_KNOB_BYTES_TOTAL,
    STEAM_KNOB_QUERY_HANDLE,    // the query creators' handle (default 77)
    STEAM_KNOB_UPDATE_HANDLE,   // StartItemUpdate's handle (default 55)
    STEAM_KNOB_QUERY_RESULTS,   // GetQueryUGCResult succeeds for indices below this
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
// A cloud file's bytes; null when the cloud has none of that name.
typedef void (*SteamDouble_PutFile_t)(const char* name, const void* data, int32_t size);
typedef const char* (*SteamDouble_File_t)(const char* name, int32_t* size);
// A workshop item: its state bits, install folder and size (installed: GetItemInstallInfo succeeds) and
// download counts (downloadKnown: GetItemDownloadInfo succeeds). Subscribed items have state bit 1.
typedef void (*SteamDouble_AddItem_t)(uint64_t item, uint32_t state, const char* folder, uint64_t sizeOnDisk,
                                      bool installed, uint64_t downloaded, uint64_t total, bool downloadKnown);
}

// The details GetQueryUGCResult gives for index: item 1000 + index, result 1, texts naming the index.
inline void SteamDouble_QueryDetails(uint32_t index, SteamUGCDetails_t* details)
{
    *details = SteamUGCDetails_t{};
    details->item = 1000 + index;
    details->result = 1;
    details->fileType = 2;
    details->creatorAppId = 12345;
    details->consumerAppId = 12345;
    snprintf(details->title, sizeof details->title, "title%u", index);
    snprintf(details->description, sizeof details->description, "description%u", index);
    details->steamIdOwner = 0x0110000100000000ull + 40 + index;
    details->timeCreated = 100 + index;
    details->timeUpdated = 200 + index;
    details->timeAddedToUserList = 300 + index;
    details->visibility = 1;
    details->banned = 0;
    details->acceptedForUse = 1;
    details->tagsTruncated = 0;
    snprintf(details->tags, sizeof details->tags, "tag%u", index);
    details->file = 0x7000000000000000ull + index;
    details->previewFile = 0x7100000000000000ull + index;
    snprintf(details->fileName, sizeof details->fileName, "file%u.dat", index);
    details->fileSize = 4000 + int32_t(index);
    details->previewFileSize = 500 + int32_t(index);
    snprintf(details->url, sizeof details->url, "https://example.invalid/%u", index);
    details->votesUp = 7;
    details->votesDown = 3;
    details->score = 0.75f;
    details->numChildren = 2;
}
