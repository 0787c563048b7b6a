// Our own declarations of what the runtime uses of the Steam client library: handles, the callback
// base, the interface classes with only the calls we make, the records we read, and the entry points.
#pragma once
#include <cstdint>

// Declares the shapes through which the runtime talks to Steam. The entry points start the library
// and give an ISteamClient, which hands out the other interfaces by version text. Slow requests
// return a SteamAPICall_t, and the answer comes later as a packed record passed to a CCallbackBase
// object while SteamAPI_RunCallbacks runs. The library is built apart from this code, so the
// compiler cannot check the order of virtual functions, the field widths or the packing against
// it.
typedef int32_t HSteamUser;
typedef int32_t HSteamPipe;
typedef uint64_t SteamAPICall_t;       // 0: the call was not sent
typedef uint64_t SteamLeaderboard_t;
typedef uint64_t SteamLeaderboardEntries_t;
typedef uint32_t ScreenshotHandle;
typedef uint64_t PublishedFileId_t;
typedef uint64_t UGCHandle_t;
typedef uint64_t UGCUpdateHandle_t;
typedef uint64_t UGCQueryHandle_t;
typedef uint32_t AppId_t;

// Callback numbers the runtime registers for.
enum SteamCallbackNumber : int32_t {
    // The number decides which record a callback's data pointer means: 1101 brings
    // UserStatsReceived_t, 1105 LeaderboardScoresDownloaded_t, 3401 SteamUGCQueryCompleted_t. The
    // pointer carries no type, so a wrong pairing compiles and reads the wrong fields.
    STEAM_CB_USER_STATS_RECEIVED = 1101,
    STEAM_CB_USER_STATS_STORED = 1102,
    STEAM_CB_USER_ACHIEVEMENT_STORED = 1103,
    STEAM_CB_LEADERBOARD_FIND_RESULT = 1104,
    STEAM_CB_LEADERBOARD_SCORES_DOWNLOADED = 1105,
    STEAM_CB_LEADERBOARD_SCORE_UPLOADED = 1106,
    STEAM_CB_SCREENSHOT_REQUESTED = 2302,
    STEAM_CB_GAME_OVERLAY_ACTIVATED = 331,
    STEAM_CB_FILE_SHARE_RESULT = 1307,
    STEAM_CB_SUBSCRIBE_PUBLISHED_FILE_RESULT = 1313,
    STEAM_CB_UNSUBSCRIBE_PUBLISHED_FILE_RESULT = 1315,
    STEAM_CB_DOWNLOAD_UGC_RESULT = 1317,
    STEAM_CB_PUBLISHED_FILE_SUBSCRIBED = 1321,
    STEAM_CB_PUBLISHED_FILE_UNSUBSCRIBED = 1322,
    STEAM_CB_UGC_QUERY_COMPLETED = 3401,
    STEAM_CB_UGC_REQUEST_DETAILS_RESULT = 3402,
    STEAM_CB_CREATE_ITEM_RESULT = 3403,
    STEAM_CB_SUBMIT_ITEM_UPDATE_RESULT = 3404,
    STEAM_CB_ITEM_INSTALLED = 3405,
};

// Workshop item state bits.
enum SteamItemState : uint32_t {
    // The bits combine, so test them with & and not ==: 5 is subscribed and installed, 13 adds
    // that an update is needed.
    STEAM_ITEM_SUBSCRIBED = 1,
    STEAM_ITEM_LEGACY = 2,
    STEAM_ITEM_INSTALLED = 4,
    STEAM_ITEM_NEEDS_UPDATE = 8,
    STEAM_ITEM_DOWNLOADING = 16,
    STEAM_ITEM_DOWNLOAD_PENDING = 32,
};

// The library calls these on the thread running SteamAPI_RunCallbacks. A plain callback runs for every
// delivery of its number; a call result only for the call handle it was registered with.
class CCallbackBase {
public:
    // The record belongs to the library; copy whatever must outlast the call.
    virtual void Run(void* data) = 0;
    // The form for call results. Check ioFailure before reading data: when it is true the request
    // failed and the record holds no answer.
    virtual void Run(void* data, bool ioFailure, SteamAPICall_t call) = 0;
    // The size of the record the object expects, so it has to agree with the struct paired with
    // its number.
    virtual int32_t GetCallbackSizeBytes() = 0;

    uint8_t callbackFlags = 0;
    int32_t callbackNumber = 0;

protected:
    // Protected and not virtual: outside code cannot delete through the base, and the function
    // table gets no destructor entry. The interface classes below do the same.
    ~CCallbackBase() = default;
};

typedef void (*SteamWarningHook)(int32_t severity, const char* text);

// Interfaces come back untyped, so each must be cast to the class that goes with the version text
// asked for. The user and pipe are those from SteamAPI_GetHSteamUser and SteamAPI_GetHSteamPipe.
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
    // The low 32 bits are the account id that CreateQueryUserUGCRequest takes.
    virtual uint64_t GetSteamID() = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamUtils {
public:
    virtual uint32_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamFriends {
public:
    // Gives a real name only for users Steam already has data on; for others
    // RequestUserInformation comes first.
    virtual const char* GetFriendPersonaName(uint64_t steamId) = 0;
    virtual const char* GetPersonaName() = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t appId, int32_t flag) = 0;
    // True when Steam must first fetch the data; it then arrives later by a callback.
    virtual bool RequestUserInformation(uint64_t steamId, bool namesOnly) = 0;

protected:
    ~ISteamFriends() = default;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    // One text, with the languages separated by commas.
    virtual const char* GetAvailableGameLanguages() = 0;

protected:
    ~ISteamApps() = default;
};

class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // Returns the bytes read, which can be fewer than sizeWanted; GetFileSize tells how large the
    // buffer must be.
    virtual int32_t FileRead(const char* name, void* data, int32_t sizeWanted) = 0;
    // Takes the file out of the cloud but leaves the local copy, while FileDelete removes both.
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    // The handle by which others download the file comes later, in RemoteStorageFileShareResult_t.
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* totalBytes, int32_t* availableBytes) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location, uint32_t priority) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

// The declaration is enough for the pointer parameter below; the definition sits inside the packed
// block.
struct SteamUGCDetails_t;

class ISteamUGC {
public:
    // A query runs in steps: create the handle, set its filters, send it, read the results once
    // SteamUGCQueryCompleted_t arrives, then release it. Pages count from 1.
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t accountId, int32_t listType, int32_t matchingType,
                                                       int32_t sortOrder, AppId_t creatorApp, AppId_t consumerApp,
                                                       uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, AppId_t creatorApp,
                                                      AppId_t consumerApp, uint32_t page) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    // The index runs from 0 to resultsReturned - 1 and is valid only until the query is released.
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* fileName) = 0;
    virtual bool SetMatchAnyTag(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) = 0;
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t maxAgeSeconds) = 0;
    // The new item has no content yet; its id arrives in CreateItemResult_t and is what
    // StartItemUpdate needs.
    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, int32_t fileType) = 0;
    // The Set calls gather changes under this handle, and nothing is published until
    // SubmitItemUpdate.
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t item) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t update, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t update, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) = 0;
    // The tags as count texts.
    virtual bool SetItemTags(UGCUpdateHandle_t update, const char* const* tags, int32_t count) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t update, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t update, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote) = 0;
    virtual int32_t GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* bytesProcessed, uint64_t* bytesTotal) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t item) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) = 0;
    // Gives the size for the array passed to GetSubscribedItems, which writes at most maxEntries
    // ids and returns how many.
    virtual uint32_t GetNumSubscribedItems() = 0;
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t maxEntries) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t item) = 0;
    virtual bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timestamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* bytesDownloaded, uint64_t* bytesTotal) = 0;

protected:
    ~ISteamUGC() = default;
};

struct LeaderboardEntry_t;

class ISteamUserStats {
public:
    // The values arrive with callback 1101; reading or setting statistics has to wait for it.
    virtual bool RequestCurrentStats() = 0;
    // The pointer's type picks the overload and must match the type the statistic was defined
    // with.
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    // A double such as 1.0 converts equally well to both overloads and does not compile; write
    // 1.0f.
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Set calls change only local values until this sends them; UserStatsStored_t brings the
    // outcome.
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    // The leaderboard's handle comes later in LeaderboardFindResult_t, so downloads and uploads
    // must wait for it.
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t requestType,
                                                      int32_t rangeStart, int32_t rangeEnd) = 0;
    // The index runs from 0 to entryCount - 1, and details needs room for detailsMax values.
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
    // With true, Steam stops taking the picture itself and sends ScreenshotRequested_t; the game
    // then makes its own and adds it with AddScreenshotToLibrary.
    virtual void HookScreenshots(bool hook) = 0;

protected:
    ~ISteamScreenshots() = default;
};

// Records as the library lays them out: packed on 4 bytes.
#pragma pack(push, 4)
struct UserStatsReceived_t {
    // The packing leaves no padding at the end: the record takes 12 bytes, where 8-byte alignment
    // would make it 16.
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
    // Check this before using the handle: 0 means that no leaderboard was found.
    uint8_t found;
};
struct LeaderboardScoreUploaded_t {
    uint8_t success;
    // Packing puts this at offset 4 where 8-byte alignment would put it at 8; score follows at 12
    // and the ranks at 20 and 24.
    SteamLeaderboard_t leaderboard;
    int32_t score;
    uint8_t scoreChanged;
    int32_t globalRankNew;
    int32_t globalRankPrevious;
};
struct LeaderboardScoresDownloaded_t {
    SteamLeaderboard_t leaderboard;
    // Goes to GetDownloadedLeaderboardEntry to fetch the rows one by one.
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
    // The delivery is the whole message; there is nothing to read here.
    uint8_t unused;
};
struct GameOverlayActivated_t {
    uint8_t active;
};
struct RemoteStorageFileShareResult_t {
    int32_t result;
    UGCHandle_t file;
    char fileName[260];
};
struct RemoteStorageDownloadUGCResult_t {
    int32_t result;
    UGCHandle_t file;
    AppId_t appId;
    int32_t size;
    char fileName[260];   // need not be terminated
    // The name fills offsets 20 to 279, so this starts at 280 with no gap.
    uint64_t owner;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    int32_t result;
    PublishedFileId_t item;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    int32_t result;
    PublishedFileId_t item;
};
struct RemoteStoragePublishedFileSubscribed_t {
    PublishedFileId_t item;
    AppId_t appId;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    PublishedFileId_t item;
    AppId_t appId;
};
struct ItemInstalled_t {
    // The application id comes first here, while the two subscription records above begin with the
    // item.
    AppId_t appId;
    PublishedFileId_t item;
};
struct CreateItemResult_t {
    int32_t result;
    PublishedFileId_t item;
    // Nonzero when the user still has to accept the Workshop agreement.
    uint8_t legalAgreementRequired;
};
struct SubmitItemUpdateResult_t {
    int32_t result;
    uint8_t legalAgreementRequired;
};
// Texts need not be terminated: each is read up to its array's end at most.
struct SteamUGCDetails_t {
    PublishedFileId_t item;
    int32_t result;
    int32_t fileType;
    AppId_t creatorAppId;
    AppId_t consumerAppId;
    char title[129];
    char description[8000];
    // The title ends at offset 153 and the description at 8153, so three bytes of padding put this
    // at 8156. Changing a text's length moves every field after it.
    uint64_t steamIdOwner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    uint8_t banned;
    uint8_t acceptedForUse;
    uint8_t tagsTruncated;
    char tags[1025];
    UGCHandle_t file;
    UGCHandle_t previewFile;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};
struct SteamUGCRequestUGCDetailsResult_t {
    SteamUGCDetails_t details;
    uint8_t cachedData;
};
struct SteamUGCQueryCompleted_t {
    UGCQueryHandle_t query;
    int32_t result;
    // Counts this page only, while totalMatching covers all pages: 120 matches in pages of 50 give
    // 50 here on the first page and 20 on the third.
    uint32_t resultsReturned;
    uint32_t totalMatching;
    uint8_t cachedData;
};
#pragma pack(pop)

// The flat entry points, looked up by these names.
typedef bool (*SteamAPI_InitSafe_t)();
// The other calls are of use only after a start that returned true.
typedef bool (*SteamAPI_Init_t)();
typedef ISteamClient* (*SteamClient_t)();
typedef void (*SteamAPI_RunCallbacks_t)();
typedef void (*SteamAPI_Shutdown_t)();
typedef HSteamUser (*SteamAPI_GetHSteamUser_t)();
typedef HSteamPipe (*SteamAPI_GetHSteamPipe_t)();
// The library keeps the pointer, so the object must stay alive and in place until it is
// unregistered.
typedef void (*SteamAPI_RegisterCallback_t)(CCallbackBase* callback, int32_t number);
typedef void (*SteamAPI_UnregisterCallback_t)(CCallbackBase* callback);
// Waits for one answer, under the handle the request returned; a handle of 0 has no answer to wait
// for.
typedef void (*SteamAPI_RegisterCallResult_t)(CCallbackBase* callback, SteamAPICall_t call);
// Needs the same object and handle as the registration, since the pair identifies it.
typedef void (*SteamAPI_UnregisterCallResult_t)(CCallbackBase* callback, SteamAPICall_t call);
