// A leaderboard download's result record and the event map with its "entries" text.
#pragma once
#include <cstdint>

#include "data/async_post.h"
#include "steam/steam_api.h"

constexpr int32_t LB_MAX_ENTRIES = 100;
constexpr int32_t LB_MAX_DETAILS = 64;

struct LeaderboardDetails {
    int32_t count;
    int32_t values[LB_MAX_DETAILS];
};

// The data block of a download's request context.
struct LeaderboardDownloadResult {
    SteamLeaderboard_t leaderboard;
    char name[128];
    int32_t count;
    LeaderboardEntry_t entries[LB_MAX_ENTRIES];
    LeaderboardDetails details[LB_MAX_ENTRIES];
};

// The "entries" text in a new memory-manager block, each entry's persona name from personaName
// (entry's Steam id -> name; null reads as empty), escaped for JSON.
typedef const char* (*LeaderboardPersonaName)(uint64_t steamId);
char* Leaderboard_EntriesText(const LeaderboardDownloadResult* result, LeaderboardPersonaName personaName);

// The completion callback of a download's context: the "leaderboard_download" map; returns 69.
int32_t Leaderboard_BuildDownloadMap(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
