// A stand-in for the Steam client library: records each call as a line, hands out call handles from 1
// and delivers queued callbacks and call results inside SteamAPI_RunCallbacks.
#include "steam_double.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// C linkage keeps the plain names by which a loader finds the functions, and default visibility
// keeps them exported even if the library is built with hidden symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One queued event. A callback is matched by number and a call result by call; the field not used
// is 0. The bytes are the double's own copy, so a test may drop its record after queueing it.
struct Delivery {
    bool isCallResult;
    int32_t number;
    SteamAPICall_t call;
    std::vector<uint8_t> data;
    bool ioFailure;
};

// Callbacks and call results share one list, and call tells them apart: 0 marks a callback, which
// works because handles start at 1. The callback object belongs to the caller and must stay alive
// while it is listed.
struct Registration {
    CCallbackBase* callback;
    int32_t number;      // callbacks
    SteamAPICall_t call; // call results, else 0
};

// One leaderboard row. Its persona also answers GetFriendPersonaName, so a test adds an entry to
// give a user a name.
struct Entry {
    uint64_t steamId;
    int32_t rank;
    int32_t score;
    std::string persona;
    std::vector<int32_t> details;
};

// One workshop item. The flags installed and downloadKnown decide whether the two info calls
// succeed, independently of the bits in state.
struct Item {
    uint64_t id;
    uint32_t state;
    std::string folder;
    uint64_t sizeOnDisk;
    bool installed;
    uint64_t downloaded;
    uint64_t total;
    bool downloadKnown;
};

// What a test can change or observe is kept in this one object, so that a reset is a single
// assignment. The interface objects further down hold no data of their own.
struct State {
    int64_t knobs[STEAM_KNOB_COUNT];
    std::string log;
    std::vector<Delivery> queue;
    std::vector<Registration> registrations;
    // Starts at 1 because 0 means "no call" both to the caller and in the registrations.
    SteamAPICall_t nextCall = 1;
    // Counts interface requests, refused ones included; InterfaceFor uses it to pick the bit of
    // the null-interface knob.
    int32_t interfacesAsked = 0;
    SteamWarningHook hook = nullptr;
    std::vector<Entry> entries;
    std::vector<int32_t> lastDetails;
    // Backs the strings returned by GetLeaderboardName and SteamDouble_Registered. They share it,
    // so a pointer from either is good until the next call of one of them.
    std::string text;
    std::map<std::string, std::string> files;
    std::vector<Item> items;
};

// A static inside the function is built on first use, so the state is ready however early an
// exported function is called.
State& S()
{
    static State state;
    return state;
}

// Lets the compiler check the arguments against the format: the format is parameter 1 and the
// values start at 2.
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...)
{
    // A longer line is cut to 1023 characters. The line end is added outside the buffer, so even a
    // cut line stays separate from the next one.
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    S().log += line;
    S().log += '\n';
}

int64_t Knob(SteamDoubleKnob knob) { return S().knobs[knob]; }
bool Accept() { return Knob(STEAM_KNOB_ACCEPT) != 0; }
// Returns the old value, so the first handle after a reset is 1, then 2 and so on. Tests that read
// a handle from the log rely on it not repeating.
SteamAPICall_t NextCall() { return S().nextCall++; }
// The asynchronous calls of the cloud and the workshop, refused as a whole by a knob.
SteamAPICall_t NextAsyncCall() { return Knob(STEAM_KNOB_ZERO_CALLS) ? 0 : NextCall(); }
// A uint64_t is unsigned long on 64-bit Linux, while %llu wants unsigned long long, so without the
// cast the format check would complain.
unsigned long long U(uint64_t value) { return (unsigned long long)value; }

// Returns the first item with the id, or null. The pointer leads into the vector, so adding an
// item may invalidate it.
const Item* FindItem(uint64_t id)
{
    for (const Item& item : S().items)
        if (item.id == id)
            return &item;
    return nullptr;
}

class User final : public ISteamUser {
public:
    // Recorded, unlike the id below, so a test that compares exact log lines has to allow for it.
    bool BLoggedOn() override { Record("BLoggedOn"); return Knob(STEAM_KNOB_LOGGED_ON) != 0; }
    uint64_t GetSteamID() override { return uint64_t(Knob(STEAM_KNOB_STEAM_ID)); }
};

class Utils final : public ISteamUtils {
public:
    uint32_t GetAppID() override { return uint32_t(Knob(STEAM_KNOB_APP_ID)); }
    bool IsOverlayEnabled() override { return Knob(STEAM_KNOB_OVERLAY_ENABLED) != 0; }
};

class Friends final : public ISteamFriends {
public:
    // Searches the leaderboard entries in the order they were added; an unknown user gets "" and
    // not null.
    const char* GetFriendPersonaName(uint64_t steamId) override
    {
        for (const Entry& e : S().entries)
            if (e.steamId == steamId)
                return e.persona.c_str();
        return "";
    }
    const char* GetPersonaName() override { return "Player One"; }
    void ActivateGameOverlay(const char* dialog) override { Record("ActivateGameOverlay %s", dialog); }
    void ActivateGameOverlayToWebPage(const char* url) override { Record("ActivateGameOverlayToWebPage %s", url); }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t id) override
    {
        Record("ActivateGameOverlayToUser %s %llu", dialog, U(id));
    }
    void ActivateGameOverlayToStore(AppId_t app, int32_t flag) override
    {
        Record("ActivateGameOverlayToStore %u %d", app, flag);
    }
    // True tells the caller that the user's details are still being fetched, false that they are
    // already there.
    bool RequestUserInformation(uint64_t id, bool namesOnly) override
    {
        Record("RequestUserInformation %llu %d", U(id), int(namesOnly));
        return Knob(STEAM_KNOB_USER_INFO_PENDING) != 0;
    }
};

class Apps final : public ISteamApps {
public:
    const char* GetCurrentGameLanguage() override { return "english"; }
    const char* GetAvailableGameLanguages() override { return "english,german"; }
};

class RemoteStorage final : public ISteamRemoteStorage {
public:
    // The call is recorded before the knob is looked at, so a refused write appears in the log but
    // leaves the stored file as it was. The size must not be negative, as it becomes the length of
    // the stored string.
    bool FileWrite(const char* name, const void* data, int32_t size) override
    {
        // The data need not end in a zero byte, so the precision limits the printing to size
        // characters. Printing also stops at a zero byte, while the stored copy keeps the full
        // size.
        Record("FileWrite %s %d %.*s", name, size, size, static_cast<const char*>(data));
        if (!Knob(STEAM_KNOB_CLOUD_WRITE))
            return false;
        S().files[name].assign(static_cast<const char*>(data), size_t(size));
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t wanted) override
    {
        Record("FileRead %s %d", name, wanted);
        auto found = S().files.find(name);
        if (found == S().files.end())
            return 0;
        // Takes the smaller of the stored size and the wanted one. With 5 bytes stored and 5
        // wanted that is 5, and the short-read knob makes it 4; an empty file stays at 0.
        int32_t count = int32_t(found->second.size()) < wanted ? int32_t(found->second.size()) : wanted;
        if (Knob(STEAM_KNOB_SHORT_READ) && count > 0)
            count--;
        memcpy(data, found->second.data(), size_t(count));
        return count;
    }
    // Records the call and leaves the stored file in place.
    bool FileForget(const char* name) override { Record("FileForget %s", name); return true; }
    // True when there was something to erase, so a second delete of the same name answers false.
    bool FileDelete(const char* name) override { Record("FileDelete %s", name); return S().files.erase(name) > 0; }
    SteamAPICall_t FileShare(const char* name) override
    {
        // The handle is drawn before the line is recorded, so that the line can end with it. This
        // holds for the other asynchronous calls too, and a test takes the handle from there to
        // queue the result.
        SteamAPICall_t call = NextAsyncCall();
        Record("FileShare %s -> %llu", name, U(call));
        return call;
    }
    bool SetSyncPlatforms(const char* name, uint32_t platforms) override
    {
        Record("SetSyncPlatforms %s %x", name, platforms);
        return true;
    }
    bool FileExists(const char* name) override { return S().files.count(name) > 0; }
    // Answers from the accept knob without looking at the files, so a name that was not written
    // can count as persisted.
    bool FilePersisted(const char* name) override { Record("FilePersisted %s", name); return Accept(); }
    int32_t GetFileSize(const char* name) override
    {
        auto found = S().files.find(name);
        // A missing file and an empty one both give 0; FileExists tells them apart.
        return found == S().files.end() ? 0 : int32_t(found->second.size());
    }
    bool GetQuota(int32_t* total, int32_t* available) override
    {
        *total = int32_t(Knob(STEAM_KNOB_QUOTA_TOTAL));
        *available = int32_t(Knob(STEAM_KNOB_QUOTA_FREE));
        return true;
    }
    bool IsCloudEnabledForAccount() override { return Knob(STEAM_KNOB_CLOUD_ACCOUNT) != 0; }
    bool IsCloudEnabledForApp() override { return Knob(STEAM_KNOB_CLOUD_APP) != 0; }
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location, uint32_t priority) override
    {
        SteamAPICall_t call = NextAsyncCall();
        Record("UGCDownloadToLocation %llu %s %u -> %llu", U(content), location, priority, U(call));
        return call;
    }
};

class UGC final : public ISteamUGC {
public:
    // Both kinds of query give the same handle from the knob, so a test finds it in the later
    // lines or sets a value that stands for failure.
    UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t account, int32_t list, int32_t matching, int32_t sort,
                                               AppId_t creator, AppId_t consumer, uint32_t page) override
    {
        Record("CreateQueryUserUGCRequest %u %d %d %d %u %u %u", account, list, matching, sort, creator, consumer, page);
        return UGCQueryHandle_t(Knob(STEAM_KNOB_QUERY_HANDLE));
    }
    UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t type, int32_t matching, AppId_t creator, AppId_t consumer,
                                              uint32_t page) override
    {
        Record("CreateQueryAllUGCRequest %d %d %u %u %u", type, matching, creator, consumer, page);
        return UGCQueryHandle_t(Knob(STEAM_KNOB_QUERY_HANDLE));
    }
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) override
    {
        SteamAPICall_t call = NextAsyncCall();
        Record("SendQueryUGCRequest %llu -> %llu", U(query), U(call));
        return call;
    }
    bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) override
    {
        Record("GetQueryUGCResult %llu %u", U(query), index);
        // The knob is the number of results: with 2, indices 0 and 1 succeed and 2 fails. Both
        // sides are compared as 64-bit signed values, so a knob of 0 or less gives no results.
        if (int64_t(index) >= Knob(STEAM_KNOB_QUERY_RESULTS))
            return false;
        // The details depend on the index alone; the query handle is just recorded.
        SteamDouble_QueryDetails(index, details);
        return true;
    }
    // Nothing is held for a query, so the line in the log is the whole effect. It lets a test see
    // that the handle was given back.
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) override
    {
        Record("ReleaseQueryUGCRequest %llu", U(query));
        return true;
    }
    // This setter and the query setters after it keep nothing: the recorded line is how a test
    // sees the values, and the accept knob decides the answer.
    bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) override
    {
        Record("AddRequiredTag %llu %s", U(query), tag);
        return Accept();
    }
    bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) override
    {
        Record("AddExcludedTag %llu %s", U(query), tag);
        return Accept();
    }
    bool SetReturnLongDescription(UGCQueryHandle_t query, bool value) override
    {
        Record("SetReturnLongDescription %llu %d", U(query), int(value));
        return Accept();
    }
    bool SetReturnTotalOnly(UGCQueryHandle_t query, bool value) override
    {
        Record("SetReturnTotalOnly %llu %d", U(query), int(value));
        return Accept();
    }
    bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t age) override
    {
        Record("SetAllowCachedResponse %llu %u", U(query), age);
        return Accept();
    }
    bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* name) override
    {
        Record("SetCloudFileNameFilter %llu %s", U(query), name);
        return Accept();
    }
    bool SetMatchAnyTag(UGCQueryHandle_t query, bool value) override
    {
        Record("SetMatchAnyTag %llu %d", U(query), int(value));
        return Accept();
    }
    bool SetSearchText(UGCQueryHandle_t query, const char* text) override
    {
        Record("SetSearchText %llu %s", U(query), text);
        return Accept();
    }
    bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) override
    {
        Record("SetRankedByTrendDays %llu %u", U(query), days);
        return Accept();
    }
    SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t age) override
    {
        SteamAPICall_t call = NextAsyncCall();
        Record("RequestUGCDetails %llu %u -> %llu", U(item), age, U(call));
        return call;
    }
    SteamAPICall_t CreateItem(AppId_t consumer, int32_t type) override
    {
        SteamAPICall_t call = NextAsyncCall();
        Record("CreateItem %u %d -> %llu", consumer, type, U(call));
        return call;
    }
    UGCUpdateHandle_t StartItemUpdate(AppId_t consumer, PublishedFileId_t item) override
    {
        Record("StartItemUpdate %u %llu", consumer, U(item));
        return UGCUpdateHandle_t(Knob(STEAM_KNOB_UPDATE_HANDLE));
    }
    bool SetItemTitle(UGCUpdateHandle_t update, const char* title) override
    {
        Record("SetItemTitle %llu %s", U(update), title);
        return Accept();
    }
    bool SetItemDescription(UGCUpdateHandle_t update, const char* text) override
    {
        Record("SetItemDescription %llu %s", U(update), text);
        return Accept();
    }
    bool SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) override
    {
        Record("SetItemVisibility %llu %d", U(update), visibility);
        return Accept();
    }
    bool SetItemTags(UGCUpdateHandle_t update, const char* const* tags, int32_t count) override
    {
        std::string joined;
        // Tags {"a", "b"} are recorded as "2 a,b" and a single tag "a,b" as "1 a,b", so the count
        // in front keeps the two apart. No tags leave the list empty.
        for (int32_t i = 0; i < count; i++)
            joined += (i ? "," : "") + std::string(tags[i]);
        Record("SetItemTags %llu %d %s", U(update), count, joined.c_str());
        return Accept();
    }
    bool SetItemContent(UGCUpdateHandle_t update, const char* folder) override
    {
        Record("SetItemContent %llu %s", U(update), folder);
        return Accept();
    }
    bool SetItemPreview(UGCUpdateHandle_t update, const char* file) override
    {
        Record("SetItemPreview %llu %s", U(update), file);
        return Accept();
    }
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* note) override
    {
        SteamAPICall_t call = NextAsyncCall();
        Record("SubmitItemUpdate %llu %s -> %llu", U(update), note, U(call));
        return call;
    }
    // The numbers come from the knobs and do not depend on the handle, so a test sets the stage of
    // an upload directly.
    int32_t GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* processed, uint64_t* total) override
    {
        Record("GetItemUpdateProgress %llu", U(update));
        *processed = uint64_t(Knob(STEAM_KNOB_BYTES_PROCESSED));
        *total = uint64_t(Knob(STEAM_KNOB_BYTES_TOTAL));
        return int32_t(Knob(STEAM_KNOB_UPDATE_STATUS));
    }
    SteamAPICall_t SubscribeItem(PublishedFileId_t item) override
    {
        SteamAPICall_t call = NextAsyncCall();
        Record("SubscribeItem %llu -> %llu", U(item), U(call));
        return call;
    }
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) override
    {
        SteamAPICall_t call = NextAsyncCall();
        Record("UnsubscribeItem %llu -> %llu", U(item), U(call));
        return call;
    }
    // Counts the items with the subscribed bit; their other bits do not matter.
    uint32_t GetNumSubscribedItems() override
    {
        uint32_t count = 0;
        for (const Item& item : S().items)
            count += (item.state & STEAM_ITEM_SUBSCRIBED) ? 1 : 0;
        return count;
    }
    // Fills the array in the order the items were added and stops at max. The return value is the
    // number written, so it can be lower than GetNumSubscribedItems when the array is too small.
    uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t max) override
    {
        uint32_t count = 0;
        for (const Item& item : S().items)
            if ((item.state & STEAM_ITEM_SUBSCRIBED) && count < max)
                items[count++] = item.id;
        return count;
    }
    uint32_t GetItemState(PublishedFileId_t id) override
    {
        const Item* item = FindItem(id);
        // An unknown item has no flags set, the same answer as for a known one with state 0.
        return item ? item->state : 0;
    }
    // A folder too long for the buffer is cut, as the library does.
    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* size, char* folder, uint32_t folderSize,
                            uint32_t* timestamp) override
    {
        // The buffer size is part of the line, so a test can see what the caller offered.
        Record("GetItemInstallInfo %llu %u", U(id), folderSize);
        const Item* item = FindItem(id);
        // On failure the out values are left as they were, so the caller must check the result
        // before it reads them.
        if (!item || !item->installed)
            return false;
        *size = item->sizeOnDisk;
        *timestamp = 1;
        // Writes at most folderSize − 1 characters and a closing zero: a size of 4 turns "/mods"
        // into "/mo".
        snprintf(folder, folderSize, "%s", item->folder.c_str());
        return true;
    }
    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) override
    {
        const Item* item = FindItem(id);
        if (!item || !item->downloadKnown)
            return false;
        *downloaded = item->downloaded;
        *total = item->total;
        return true;
    }
};

class UserStats final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override { Record("RequestCurrentStats"); return true; }
    // The value is written even when the accept knob makes the call fail, so a caller that ignores
    // the result can be told from one that checks it. The line says "int" or "float" because both
    // overloads share a name.
    bool GetStat(const char* name, int32_t* value) override
    {
        Record("GetStat int %s", name);
        *value = int32_t(Knob(STEAM_KNOB_STAT_INT));
        return Accept();
    }
    bool GetStat(const char* name, float* value) override
    {
        // Knobs are whole numbers, so the value is held in thousandths: a knob of 1500 gives 1.5.
        Record("GetStat float %s", name);
        *value = float(Knob(STEAM_KNOB_STAT_FLOAT_MILLI)) / 1000.0f;
        return Accept();
    }
    bool SetStat(const char* name, int32_t value) override { Record("SetStat int %s %d", name, value); return Accept(); }
    bool SetStat(const char* name, float value) override { Record("SetStat float %s %g", name, double(value)); return Accept(); }
    bool UpdateAvgRateStat(const char* name, float count, double length) override
    {
        Record("UpdateAvgRateStat %s %g %g", name, double(count), length);
        return Accept();
    }
    bool GetAchievement(const char* name, bool* achieved) override
    {
        Record("GetAchievement %s", name);
        *achieved = Knob(STEAM_KNOB_ACHIEVED) != 0;
        return Accept();
    }
    bool SetAchievement(const char* name) override { Record("SetAchievement %s", name); return Accept(); }
    bool ClearAchievement(const char* name) override { Record("ClearAchievement %s", name); return Accept(); }
    // Has its own knob, so storing can fail while setting the stats succeeds.
    bool StoreStats() override { Record("StoreStats"); return Knob(STEAM_KNOB_STORE_STATS) != 0; }
    bool ResetAllStats(bool achievementsToo) override { Record("ResetAllStats %d", int(achievementsToo)); return Accept(); }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override
    {
        // The leaderboard calls use NextCall and not NextAsyncCall, so they get a handle even
        // while the zero-calls knob is set.
        SteamAPICall_t call = NextCall();
        Record("FindOrCreateLeaderboard %s %d %d -> %llu", name, sort, display, (unsigned long long)call);
        return call;
    }
    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        SteamAPICall_t call = NextCall();
        Record("FindLeaderboard %s -> %llu", name, (unsigned long long)call);
        return call;
    }
    const char* GetLeaderboardName(SteamLeaderboard_t board) override
    {
        // The name is made from the handle, so handle 3 gives "board3" and a test can foresee it
        // without adding anything.
        S().text = "board" + std::to_string(board);
        return S().text.c_str();
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t type, int32_t start, int32_t end) override
    {
        SteamAPICall_t call = NextCall();
        Record("DownloadLeaderboardEntries %llu %d %d %d -> %llu", (unsigned long long)board, type, start, end,
               (unsigned long long)call);
        return call;
    }
    // The entries handle has no name because it is not looked at: one list of entries serves each
    // download.
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t, int32_t index, LeaderboardEntry_t* entry,
                                       int32_t* details, int32_t detailsMax) override
    {
        // The negative case is tested first, as the cast to an unsigned size would otherwise make
        // it a huge index.
        if (index < 0 || size_t(index) >= S().entries.size())
            return false;
        const Entry& e = S().entries[size_t(index)];
        *entry = LeaderboardEntry_t{e.steamId, e.rank, e.score, int32_t(e.details.size()), 0};
        // Copies no more than the caller has room for, while the entry reports the full number.
        // With 3 details and room for 2, two are copied and the entry still says 3.
        for (size_t i = 0; i < e.details.size() && int32_t(i) < detailsMax; i++)
            details[i] = e.details[i];
        return true;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score, const int32_t* details,
                                          int32_t count) override
    {
        SteamAPICall_t call = NextCall();
        Record("UploadLeaderboardScore %llu %d %d %d -> %llu", (unsigned long long)board, method, score, count,
               (unsigned long long)call);
        // Kept for SteamDouble_LastDetails, since the line records the count alone. A count of 0
        // or less gives an empty range, so details may then be null.
        S().lastDetails.assign(details, details + (count > 0 ? count : 0));
        return call;
    }
};

class Screenshots final : public ISteamScreenshots {
public:
    ScreenshotHandle AddScreenshotToLibrary(const char* path, const char* thumbnail, int32_t width, int32_t height) override
    {
        // The thumbnail may be null, and printing a null pointer with %s is undefined, so the word
        // "null" is recorded in its place.
        Record("AddScreenshotToLibrary %s %s %d %d", path, thumbnail ? thumbnail : "null", width, height);
        return ScreenshotHandle(Knob(STEAM_KNOB_SCREENSHOT));
    }
    void HookScreenshots(bool hook) override { Record("HookScreenshots %d", int(hook)); }
};

// Interfaces the runtime asks for and never calls.
struct Unused {
    int32_t unused = 0;
};

// One object per interface for the life of the library. As they hold no state, pointers handed out
// before a reset still work after it.
User s_user;
Utils s_utils;
Friends s_friends;
UserStats s_userStats;
Screenshots s_screenshots;
Apps s_apps;
RemoteStorage s_remoteStorage;
UGC s_ugc;
Unused s_unused;

// Turns a version string into an interface. The null-interface knob is a bit mask over the order
// of requests: 5 is binary 101, so the first and third requests since the reset get null and the
// second succeeds.
void* InterfaceFor(const char* version)
{
    int32_t asked = S().interfacesAsked++;
    // Shifting a 64-bit value by 64 or more is undefined, so later requests skip the knob and are
    // served.
    if (asked < 64 && (Knob(STEAM_KNOB_NULL_INTERFACES) >> asked) & 1)
        return nullptr;
    // The cast to the interface type comes before the pointer becomes void*, because the caller
    // turns it back into that same interface type and needs exactly its address.
    if (strcmp(version, "SteamUser018") == 0)
        return static_cast<ISteamUser*>(&s_user);
    if (strcmp(version, "SteamUtils007") == 0)
        return static_cast<ISteamUtils*>(&s_utils);
    if (strcmp(version, "SteamFriends015") == 0)
        return static_cast<ISteamFriends*>(&s_friends);
    if (strcmp(version, "STEAMUSERSTATS_INTERFACE_VERSION011") == 0)
        return static_cast<ISteamUserStats*>(&s_userStats);
    if (strcmp(version, "STEAMSCREENSHOTS_INTERFACE_VERSION002") == 0)
        return static_cast<ISteamScreenshots*>(&s_screenshots);
    if (strcmp(version, "STEAMAPPS_INTERFACE_VERSION007") == 0)
        return static_cast<ISteamApps*>(&s_apps);
    if (strcmp(version, "STEAMREMOTESTORAGE_INTERFACE_VERSION013") == 0)
        return static_cast<ISteamRemoteStorage*>(&s_remoteStorage);
    if (strcmp(version, "STEAMUGC_INTERFACE_VERSION007") == 0)
        return static_cast<ISteamUGC*>(&s_ugc);
    // Other versions get a non-null pointer, so a caller that just checks for null goes on. The
    // object has no virtual methods and must not be called through.
    return &s_unused;
}

// Both ways of asking go through InterfaceFor and so share one count: a request for the utilities
// uses up a bit of the null-interface knob like the others.
class Client final : public ISteamClient {
public:
    void* GetInterface(HSteamUser user, HSteamPipe pipe, const char* version) override
    {
        Record("GetInterface %d %d %s", user, pipe, version);
        return InterfaceFor(version);
    }
    void* GetUtilsInterface(HSteamPipe pipe, const char* version) override
    {
        Record("GetUtilsInterface %d %s", pipe, version);
        return InterfaceFor(version);
    }
    void SetWarningMessageHook(SteamWarningHook hook) override
    {
        Record("SetWarningMessageHook");
        // Kept so that SteamDouble_Warn can raise a warning as the library would.
        S().hook = hook;
    }
};

Client s_client;

}  // namespace

EXPORT void SteamDouble_Reset()
{
    State& s = S();
    // Drops the log, queue, registrations, files, items and entries at once, without calling a
    // handler. Handles start from 1 again, and text pointers fetched earlier must not be used any
    // more.
    s = State{};
    for (int64_t& knob : s.knobs)
        knob = 0;
    // The defaults describe a client that works: it starts, has a user logged on and accepts
    // calls. Knobs not named here stay 0, among them the account's cloud, short reads and refused
    // asynchronous calls.
    s.knobs[STEAM_KNOB_INIT_SAFE] = 1;
    s.knobs[STEAM_KNOB_APP_ID] = 12345;
    s.knobs[STEAM_KNOB_LOGGED_ON] = 1;
    s.knobs[STEAM_KNOB_STORE_STATS] = 1;
    s.knobs[STEAM_KNOB_ACCEPT] = 1;
    s.knobs[STEAM_KNOB_STEAM_ID] = 0x01100001000ABCDE;
    s.knobs[STEAM_KNOB_OVERLAY_ENABLED] = 1;
    s.knobs[STEAM_KNOB_CLOUD_WRITE] = 1;
    s.knobs[STEAM_KNOB_CLOUD_APP] = 1;
    s.knobs[STEAM_KNOB_QUERY_HANDLE] = 77;
    s.knobs[STEAM_KNOB_UPDATE_HANDLE] = 55;
}

// Places a file without a line in the log, replacing one of the same name. The size is given, so
// the content may hold zero bytes.
EXPORT void SteamDouble_PutFile(const char* name, const void* data, int32_t size)
{
    S().files[name].assign(static_cast<const char*>(data), size_t(size));
}

// Returns null for an unknown name and then leaves size alone. The pointer leads into the stored
// file and is good until that file is written, deleted or reset.
EXPORT const char* SteamDouble_File(const char* name, int32_t* size)
{
    auto found = S().files.find(name);
    if (found == S().files.end())
        return nullptr;
    *size = int32_t(found->second.size());
    return found->second.data();
}

// Adds without looking for the same id. With duplicates, lookups by id find the first, while the
// subscription calls see both.
EXPORT void SteamDouble_AddItem(uint64_t id, uint32_t state, const char* folder, uint64_t sizeOnDisk, bool installed,
                                uint64_t downloaded, uint64_t total, bool downloadKnown)
{
    S().items.push_back(Item{id, state, folder, sizeOnDisk, installed, downloaded, total, downloadKnown});
}

EXPORT void SteamDouble_SetKnob(int32_t knob, int64_t value)
{
    // A number outside the table is ignored, as it would write past the knobs.
    if (knob >= 0 && knob < STEAM_KNOB_COUNT)
        S().knobs[knob] = value;
}

// The pointer may go stale as soon as another line is recorded, so a caller that needs the text
// for longer copies it.
EXPORT const char* SteamDouble_Log() { return S().log.c_str(); }
EXPORT void SteamDouble_ClearLog() { S().log.clear(); }

// Just stores the event; handlers run at the next SteamAPI_RunCallbacks, as a game would see it.
EXPORT void SteamDouble_QueueCallback(int32_t number, const void* data, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    S().queue.push_back(Delivery{false, number, 0, std::vector<uint8_t>(bytes, bytes + size), false});
}

// The handle is not checked here. If nothing is registered for it by the time of delivery, the
// result is dropped without a word.
EXPORT void SteamDouble_QueueCallResult(SteamAPICall_t call, const void* data, int32_t size, bool ioFailure)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    S().queue.push_back(Delivery{true, 0, call, std::vector<uint8_t>(bytes, bytes + size), ioFailure});
}

// Lists what is still registered, in order and joined by commas: callback 12 and then call 3 give
// "12,call:3". Tests use it to see that a handler was removed or was not added.
EXPORT const char* SteamDouble_Registered()
{
    std::string& text = S().text;
    text.clear();
    for (const Registration& r : S().registrations) {
        if (!text.empty())
            text += ',';
        text += r.call ? "call:" + std::to_string(r.call) : std::to_string(r.number);
    }
    return text.c_str();
}

EXPORT void SteamDouble_AddEntry(uint64_t steamId, int32_t rank, int32_t score, const char* persona,
                                 const int32_t* details, int32_t detailCount)
{
    S().entries.push_back(Entry{steamId, rank, score, persona, std::vector<int32_t>(details, details + detailCount)});
}

EXPORT void SteamDouble_Warn(int32_t severity, const char* text)
{
    // Without a hook the warning is lost, so the client must have been set up first.
    if (S().hook)
        S().hook(severity, text);
}

// Returns the full number of details even when fewer fit, so a result above max tells the caller
// that the copy was cut.
EXPORT int32_t SteamDouble_LastDetails(int32_t* out, int32_t max)
{
    int32_t count = int32_t(S().lastDetails.size());
    for (int32_t i = 0; i < count && i < max; i++)
        out[i] = S().lastDetails[size_t(i)];
    return count;
}

// The flat entry points.

EXPORT bool SteamAPI_InitSafe()
{
    Record("SteamAPI_InitSafe");
    return Knob(STEAM_KNOB_INIT_SAFE) != 0;
}

// Succeeds whatever the knob for the other entry point says. Its own line in the log shows which
// of the two was used.
EXPORT bool SteamAPI_Init()
{
    Record("SteamAPI_Init");
    return true;
}

// Returned whether or not a start was made or succeeded; the order of calls can be checked in the
// log.
EXPORT ISteamClient* SteamClient() { return &s_client; }

// Leaves the registrations alone, so a test can still see the ones the caller did not remove.
EXPORT void SteamAPI_Shutdown() { Record("SteamAPI_Shutdown"); }
// The user is 1 and the pipe 2, so a caller that swaps them shows up as "GetInterface 2 1".
EXPORT HSteamUser SteamAPI_GetHSteamUser() { return 1; }
EXPORT HSteamPipe SteamAPI_GetHSteamPipe() { return 2; }

EXPORT void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t number)
{
    Record("RegisterCallback %d", number);
    // One object may be listed several times under different numbers; a delivery picks by the
    // number stored here.
    S().registrations.push_back(Registration{callback, number, 0});
}

EXPORT void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    // Reads the number from the object, which must therefore still be alive. The line appears even
    // when nothing was registered.
    Record("UnregisterCallback %d", callback->callbackNumber);
    auto& list = S().registrations;
    // Removes the first callback entry of this object and leaves its call results, which have a
    // handle other than 0.
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].callback == callback && list[i].call == 0) {
            list.erase(list.begin() + long(i));
            return;
        }
}

// Not recorded in the log; SteamDouble_Registered shows it. The handle must not be 0, as that
// would make the entry count as a callback.
EXPORT void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    S().registrations.push_back(Registration{callback, callback->callbackNumber, call});
}

EXPORT void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    auto& list = S().registrations;
    // Both object and handle have to match, since one object may wait for several calls. If the
    // result was already delivered there is nothing left to find, and that is no error.
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].callback == callback && list[i].call == call) {
            list.erase(list.begin() + long(i));
            return;
        }
}

#ifndef STEAM_DOUBLE_WITHOUT_RUN_CALLBACKS
// A call result's registration ends as it is delivered, so its handler may register again or delete it.
EXPORT void SteamAPI_RunCallbacks()
{
    Record("SteamAPI_RunCallbacks");
    std::vector<Delivery> queue;
    // Takes the queue away before running handlers, so an event queued by a handler waits for the
    // next call and cannot disturb this loop.
    queue.swap(S().queue);
    for (Delivery& delivery : queue) {
        auto& list = S().registrations;
        if (delivery.isCallResult) {
            for (size_t i = 0; i < list.size(); i++) {
                if (list[i].call != delivery.call)
                    continue;
                // The pointer is copied out first, because the erase below moves the later entries
                // into this place.
                CCallbackBase* callback = list[i].callback;
                list.erase(list.begin() + long(i));
                callback->Run(delivery.data.data(), delivery.ioFailure, delivery.call);
                // A handle has one receiver. The handler may also have changed the list, so the
                // index means nothing after it has run.
                break;
            }
            continue;
        }
        // The receivers are gathered before the first one runs, so a handler may register or
        // unregister without upsetting the walk through the list.
        std::vector<CCallbackBase*> targets;
        for (const Registration& r : list)
            if (r.call == 0 && r.number == delivery.number)
                targets.push_back(r.callback);
        for (CCallbackBase* callback : targets)
            callback->Run(delivery.data.data());
    }
}
#endif
