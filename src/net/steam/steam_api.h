// Our own declarations of what the runtime uses of the Steam client library: handles, the callback
// base, the interface classes with only the calls we make, the records we read, and the entry points.
#pragma once
#include <cstdint>

typedef int32_t HSteamUser;
typedef int32_t HSteamPipe;
typedef uint64_t SteamAPICall_t;       // 0: the call was not sent
typedef uint64_t SteamLeaderboard_t;
typedef uint64_t SteamLeaderboardEntries_t;
typedef uint32_t ScreenshotHandle;

// Callback numbers the runtime registers for.
enum SteamCallbackNumber : int32_t {
    STEAM_CB_USER_STATS_RECEIVED = 1101,
    STEAM_CB_USER_STATS_STORED = 1102,
    STEAM_CB_USER_ACHIEVEMENT_STORED = 1103,
    STEAM_CB_LEADERBOARD_FIND_RESULT = 1104,
    STEAM_CB_LEADERBOARD_SCORES_DOWNLOADED = 1105,
    STEAM_CB_LEADERBOARD_SCORE_UPLOADED = 1106,
    STEAM_CB_SCREENSHOT_REQUESTED = 2302,
};

// The library calls these on the thread running SteamAPI_RunCallbacks. A plain callback runs for every
// delivery of its number; a call result only for the call handle it was registered with.
class CCallbackBase {
public:
    virtual void Run(void* data) = 0;
    virtual void Run(void* data, bool ioFailure, SteamAPICall_t call) = 0;
    virtual int32_t GetCallbackSizeBytes() = 0;

    uint8_t callbackFlags = 0;
    int32_t callbackNumber = 0;

protected:
    ~CCallbackBase() = default;
};

typedef void (*SteamWarningHook)(int32_t severity, const char* text);

class ISteamClient {
public:
    // Every interface but the utilities one, by version text; null when the library has none.
    virtual void* GetInterface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    // The utilities interface, which belongs to the pipe alone.
    virtual void* GetUtilsInterface(HSteamPipe pipe, const char* version) = 0;
    virtual void SetWarningMessageHook(SteamWarningHook hook) = 0;

protected:
    ~ISteamClient() = default;
};

class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamUtils {
public:
    virtual uint32_t GetAppID() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamFriends {
public:
    virtual const char* GetFriendPersonaName(uint64_t steamId) = 0;

protected:
    ~ISteamFriends() = default;
};

struct LeaderboardEntry_t;

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t requestType,
                                                      int32_t rangeStart, int32_t rangeEnd) = 0;
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                               LeaderboardEntry_t* entry, int32_t* details, int32_t detailsMax) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, int32_t method, int32_t score,
                                                  const int32_t* details, int32_t detailCount) = 0;

protected:
    ~ISteamUserStats() = default;
};

class ISteamScreenshots {
public:
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* path, const char* thumbnailPath, int32_t width,
                                                    int32_t height) = 0;
    virtual void HookScreenshots(bool hook) = 0;

protected:
    ~ISteamScreenshots() = default;
};

// Records as the library lays them out: packed on 4 bytes.
#pragma pack(push, 4)
struct UserStatsReceived_t {
    uint64_t gameId;
    int32_t result;   // 1: success
};
struct UserStatsStored_t {
    uint64_t gameId;
    int32_t result;   // 1: success, 8: some failed to validate
};
struct UserAchievementStored_t {
    uint64_t gameId;
};
struct LeaderboardFindResult_t {
    SteamLeaderboard_t leaderboard;
    uint8_t found;
};
struct LeaderboardScoreUploaded_t {
    uint8_t success;
    SteamLeaderboard_t leaderboard;
    int32_t score;
    uint8_t scoreChanged;
    int32_t globalRankNew;
    int32_t globalRankPrevious;
};
struct LeaderboardScoresDownloaded_t {
    SteamLeaderboard_t leaderboard;
    SteamLeaderboardEntries_t entries;
    int32_t entryCount;
};
struct LeaderboardEntry_t {
    uint64_t steamId;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;
    uint64_t ugc;
};
struct ScreenshotRequested_t {
    uint8_t unused;
};
#pragma pack(pop)

// The flat entry points, looked up by these names.
typedef bool (*SteamAPI_InitSafe_t)();
typedef bool (*SteamAPI_Init_t)();
typedef ISteamClient* (*SteamClient_t)();
typedef void (*SteamAPI_RunCallbacks_t)();
typedef void (*SteamAPI_Shutdown_t)();
typedef HSteamUser (*SteamAPI_GetHSteamUser_t)();
typedef HSteamPipe (*SteamAPI_GetHSteamPipe_t)();
typedef void (*SteamAPI_RegisterCallback_t)(CCallbackBase* callback, int32_t number);
typedef void (*SteamAPI_UnregisterCallback_t)(CCallbackBase* callback);
typedef void (*SteamAPI_RegisterCallResult_t)(CCallbackBase* callback, SteamAPICall_t call);
typedef void (*SteamAPI_UnregisterCallResult_t)(CCallbackBase* callback, SteamAPICall_t call);
