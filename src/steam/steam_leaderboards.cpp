// Steam leaderboards: the names looked up with their handles, requests queued until a lookup answers,
// uploads and downloads, and their results as asynchronous Steam events.
#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "data/async_post.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_leaderboard_text.h"
#include "steam/steam_state.h"
#include "steam/steam_builtins.h"

// Names are cut to 127 characters and always terminated; they are compared as cut.
constexpr int LB_NAME_SIZE = 128;
// Equals 64 values of 4 bytes, the same limit as LB_MAX_DETAILS for downloads.
constexpr int LB_MAX_DETAIL_BYTES = 256;

// A board asked for by name. It is added when its first lookup starts, gets its handle when Steam
// finds it, and is removed when Steam reports that it does not exist. The handle means something
// only while found is set.
struct LeaderboardListEntry {
    SteamLeaderboard_t handle;
    char name[LB_NAME_SIZE];
    uint8_t found;
    // Set once a creating lookup has been started, so that repeated create calls do not start
    // another.
    uint8_t createRequested;
};

// An upload or download waiting for its board's handle. isPost chooses the fields in use: score,
// postId and details for an upload; the request type, the range and the context for a download.
struct QueuedLeaderboardRequest {
    QueuedLeaderboardRequest* next;
    char name[LB_NAME_SIZE];
    bool isPost;
    int32_t requestType;
    int32_t rangeStart;
    int32_t rangeEnd;
    // Not owned: freeing the request leaves the context alone, since it still has to deliver the
    // download's event.
    HTTP_REQ_CONTEXT* context;
    int32_t score;
    int32_t postId;
    int32_t* details;
    int32_t detailCount;
};

static LeaderboardListEntry* s_list;
static int32_t s_listCount;
static int32_t s_listCapacity;
// New requests go in at the front, so a walk along the queue meets the newest first.
static QueuedLeaderboardRequest* s_queue;
// Starts at 1, so a post id cannot be mistaken for the -1 that reports failure.
static int32_t s_nextPostId = 1;

// The destination must hold LB_NAME_SIZE bytes; a null name becomes an empty one.
static void Leaderboard_CopyName(char* destination, const char* name)
{
    snprintf(destination, LB_NAME_SIZE, "%s", name ? name : "");
}

// The pointer is good only until the next append or removal, as the array may move and entries may
// change places.
static LeaderboardListEntry* Leaderboard_Entry(const char* cutName)
{
    for (int32_t i = 0; i < s_listCount; i++)
        if (strcmp(s_list[i].name, cutName) == 0)
            return &s_list[i];
    return nullptr;
}

static LeaderboardListEntry* Leaderboard_Append(const char* cutName)
{
    // Grows in steps of 64 entries, so the 65th name raises the capacity to 128 and may move the
    // array.
    if (s_listCount == s_listCapacity) {
        s_listCapacity += 64;
        s_list = static_cast<LeaderboardListEntry*>(MemoryManager::ReAlloc(
            s_list, size_t(s_listCapacity) * sizeof(LeaderboardListEntry), __FILE__, __LINE__, true));
    }
    LeaderboardListEntry* entry = &s_list[s_listCount++];
    *entry = LeaderboardListEntry{};
    memcpy(entry->name, cutName, LB_NAME_SIZE);
    return entry;
}

// The last entry fills the gap, so order is not kept and a pointer to the old last entry no longer
// fits.
static void Leaderboard_Remove(LeaderboardListEntry* entry)
{
    *entry = s_list[--s_listCount];
}

void Steam_Leaderboards_Init()
{
    s_listCapacity = 64;
    s_listCount = 0;
    s_list = static_cast<LeaderboardListEntry*>(
        MemoryManager::Alloc(size_t(s_listCapacity) * sizeof(LeaderboardListEntry), __FILE__, __LINE__, true));
}

// Downloads, and uploads without data, have null details here.
static void Leaderboard_FreeRequest(QueuedLeaderboardRequest* request)
{
    MemoryManager::Free(request->details);
    MemoryManager::Free(request);
}

static void Leaderboard_FreeHandlers();

// Handlers go first, so that no call result can still arrive and look for a board in the freed
// list.
void Steam_Leaderboards_Shutdown()
{
    Leaderboard_FreeHandlers();
    MemoryManager::Free(s_list);
    s_list = nullptr;
    s_listCount = s_listCapacity = 0;
    while (QueuedLeaderboardRequest* request = s_queue) {
        s_queue = request->next;
        Leaderboard_FreeRequest(request);
    }
}

// Handlers waiting for their call result, so that shutdown leaves none registered.
struct LeaderboardHandler : SteamAllocated {
    LeaderboardHandler();
    // Virtual because Leaderboard_FreeHandlers deletes through the base type, and the derived part
    // holds the SteamCallResult that must be destroyed too.
    virtual ~LeaderboardHandler();
    // The list stores the object's address, so a copy would carry links that no neighbour points
    // back to.
    LeaderboardHandler(const LeaderboardHandler&) = delete;
    LeaderboardHandler& operator=(const LeaderboardHandler&) = delete;
    LeaderboardHandler* previous = nullptr;
    LeaderboardHandler* next = nullptr;
};
static LeaderboardHandler* s_handlers;

// Links the new handler in at the front of the list.
LeaderboardHandler::LeaderboardHandler() : next(s_handlers)
{
    if (s_handlers)
        s_handlers->previous = this;
    s_handlers = this;
}

// Unlinks the handler, so deleting one at any place keeps the list whole. A handler without a
// predecessor is the head, so the head moves on.
LeaderboardHandler::~LeaderboardHandler()
{
    if (previous)
        previous->next = next;
    else
        s_handlers = next;
    if (next)
        next->previous = previous;
}

// Keeps its own copy of the name and the creation settings, because the answer comes after the
// caller's buffer is gone and a retry must ask the same question.
struct LeaderboardFindHandler : LeaderboardHandler {
    LeaderboardFindHandler();
    char name[LB_NAME_SIZE];
    SteamCallResult result;
    bool create = false;
    int32_t sortMethod = 0;
    int32_t displayType = 0;
};

struct LeaderboardUploadHandler : LeaderboardHandler {
    explicit LeaderboardUploadHandler(int32_t id);
    int32_t postId;
    SteamCallResult result;
};

// Holds the request's id rather than a pointer to its context, so the answer can check that the
// context is still listed.
struct LeaderboardDownloadHandler : LeaderboardHandler {
    explicit LeaderboardDownloadHandler(int32_t id);
    int32_t requestId;
    SteamCallResult result;
};

// Each handler's destructor drops its call result's registration.
static void Leaderboard_FreeHandlers()
{
    // Each delete moves s_handlers to the next handler, which is what ends the loop.
    while (s_handlers)
        delete s_handlers;
}

// Used for the first attempt and for retries; it reads only what the handler stores.
static SteamAPICall_t Leaderboard_Ask(const LeaderboardFindHandler* handler)
{
    return handler->create
               ? Steam_UserStats()->FindOrCreateLeaderboard(handler->name, handler->sortMethod, handler->displayType)
               : Steam_UserStats()->FindLeaderboard(handler->name);
}

static void Leaderboard_SendUpload(SteamLeaderboard_t handle, int32_t method, int32_t score, const int32_t* details,
                                   int32_t detailCount, int32_t postId)
{
    SteamAPICall_t call = Steam_UserStats()->UploadLeaderboardScore(handle, method, score, details, detailCount);
    auto* handler = new LeaderboardUploadHandler(postId);
    handler->result.Set(call);
    // A zero call handle means that Steam started no request, so no answer would come to delete
    // the handler.
    if (call == 0)
        delete handler;
}

// The type is the request kind set by the script functions: 0 for a plain range, 1 for a range
// around the user, 2 for friends.
static void Leaderboard_SendDownload(SteamLeaderboard_t handle, int32_t type, int32_t start, int32_t end,
                                     int32_t requestId)
{
    SteamAPICall_t call = Steam_UserStats()->DownloadLeaderboardEntries(handle, type, start, end);
    auto* handler = new LeaderboardDownloadHandler(requestId);
    handler->result.Set(call);
    if (call == 0)
        delete handler;
}

// Sends each request whose board has been found and leaves the others queued. The link points at
// the pointer that leads to the current request, so the head and later requests are unlinked
// alike. After a removal the link stays put, because it already leads to the next request.
static void Leaderboard_FlushQueue()
{
    QueuedLeaderboardRequest** link = &s_queue;
    while (QueuedLeaderboardRequest* request = *link) {
        LeaderboardListEntry* entry = Leaderboard_Entry(request->name);
        if (entry == nullptr || !entry->found) {
            link = &request->next;
            continue;
        }
        *link = request->next;
        if (request->isPost) {
            const char* steamName = Steam_UserStats()->GetLeaderboardName(entry->handle);
            g_pLogConsole->Output("Sending queued LB post: %s, %d \n", steamName ? steamName : "", request->score);
            Leaderboard_SendUpload(entry->handle, 1, request->score, request->details, request->detailCount,
                                   request->postId);
        } else {
            g_pLogConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", request->name, request->context->id,
                                  request->requestType, request->rangeStart, request->rangeEnd);
            Leaderboard_SendDownload(entry->handle, request->requestType, request->rangeStart, request->rangeEnd,
                                     request->context->id);
        }
        // Freed after sending, since the send reads the details from it.
        Leaderboard_FreeRequest(request);
    }
}

// A board Steam does not know: its queued downloads fail at once, its queued uploads vanish.
static void Leaderboard_DropQueued(const char* name)
{
    QueuedLeaderboardRequest** link = &s_queue;
    while (QueuedLeaderboardRequest* request = *link) {
        // Both names were cut by Leaderboard_CopyName, so equal boards compare equal even when the
        // script's name was longer.
        if (strcmp(request->name, name) != 0) {
            link = &request->next;
            continue;
        }
        *link = request->next;
        if (!request->isPost) {
            // A negative httpStatus makes Leaderboard_BuildDownloadMap report status -1 to the
            // script.
            request->context->httpStatus = -1;
            request->context->status = HTTP_REQ_COMPLETE;
        }
        Leaderboard_FreeRequest(request);
    }
}

// Handles the answer to a name lookup. The handler is deleted at the end, except when a retry has
// been registered on it.
static void Leaderboard_OnFound(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<LeaderboardFindHandler*>(owner);
    auto* record = static_cast<LeaderboardFindResult_t*>(data);
    LeaderboardListEntry* entry = Leaderboard_Entry(handler->name);
    if (entry == nullptr) {
        g_pLogConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", handler->name);
    } else if (ioFailure) {
        g_pLogConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", handler->name);
        // Repeats the same lookup with the same handler, so the board's entry and its queued
        // requests simply wait on.
        SteamAPICall_t call = Leaderboard_Ask(handler);
        handler->result.Set(call);
        if (call != 0)
            return;
    } else if (record->found) {
        g_pLogConsole->Output("found leaderboard: %s\n", handler->name);
        // Handle and found flag must be set before the flush, which looks the entry up again and
        // skips boards not marked found.
        entry->handle = record->leaderboard;
        entry->found = 1;
        Leaderboard_FlushQueue();
    } else {
        g_pLogConsole->Output("Failed to find leaderboard \"%s\"\n", handler->name);
        Leaderboard_DropQueued(handler->name);
        // With the entry gone, the next request for this name starts a fresh lookup.
        Leaderboard_Remove(entry);
    }
    delete handler;
}

// Turns Steam's answer to an upload into a "leaderboard_upload" event, on failure as well as on
// success.
static void Leaderboard_OnUploaded(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<LeaderboardUploadHandler*>(owner);
    auto* record = static_cast<LeaderboardScoreUploaded_t*>(data);
    const char* name = Steam_UserStats()->GetLeaderboardName(record->leaderboard);
    if (name == nullptr)
        name = "";
    double success = 0, updated = 0;
    if (ioFailure) {
        g_pLogConsole->Output("IO Error uploading score %d to \"%s\"\n", record->score, name);
    } else if (record->success) {
        success = 1;
        // An accepted upload need not change the board: when a better score is kept, success is 1
        // and updated is 0.
        updated = record->scoreChanged ? 1 : 0;
        g_pLogConsole->Output(record->scoreChanged ? "uploaded score %d to lb %s - score was updated\n"
                                                   : "uploaded score %d to lb %s - score was not updated\n",
                              record->score, name);
    } else {
        g_pLogConsole->Output("Failed to upload score %d to \"%s\"\n", record->score, name);
    }
    // The post id is the number that Leaderboard_Upload returned, so a script can match the event
    // to its call.
    const DsMapEntryInit entries[] = {
        {"event_type", 0, "leaderboard_upload"}, {"lb_name", 0, name},
        {"success", success, nullptr},           {"updated", updated, nullptr},
        {"post_id", double(handler->postId), nullptr}, {"score", double(record->score), nullptr},
    };
    Async_PostEventWithMap(CreateDsMap(6, entries), ASYNC_EVENT_STEAM);
    delete handler;
}

// Copies the downloaded entries into the request context's data block and marks the context
// complete; Leaderboard_BuildDownloadMap later makes the event from it.
static void Leaderboard_OnDownloaded(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<LeaderboardDownloadHandler*>(owner);
    auto* record = static_cast<LeaderboardScoresDownloaded_t*>(data);
    // The context is searched for by id, since it may have left the list while Steam was working;
    // then the result is only logged and dropped.
    HTTP_REQ_CONTEXT* context = g_HttpRequestList;
    while (context != nullptr && context->id != handler->requestId)
        context = context->next;
    if (context == nullptr) {
        g_pLogConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
    } else if (ioFailure) {
        g_pLogConsole->Output("Download leaderboard scores: IO Failure\n");
        context->httpStatus = -1;
        context->status = HTTP_REQ_COMPLETE;
    } else {
        auto* result = reinterpret_cast<LeaderboardDownloadResult*>(context->data);
        context->httpStatus = 1;
        // Keeps the count within the fixed arrays: 250 becomes 100 and a negative count becomes 0.
        result->count = record->entryCount < 0 ? 0 : record->entryCount > LB_MAX_ENTRIES ? LB_MAX_ENTRIES : record->entryCount;
        result->leaderboard = record->leaderboard;
        Leaderboard_CopyName(result->name, Steam_UserStats()->GetLeaderboardName(record->leaderboard));
        g_pLogConsole->Output("got scores for lb:%s %d entries\n", result->name, result->count);
        for (int32_t i = 0; i < result->count; i++) {
            LeaderboardDetails& details = result->details[i];
            // Zeroed first, so an entry that Steam does not fill in has a detail count of 0 rather
            // than old data.
            memset(&result->entries[i], 0, sizeof(LeaderboardEntry_t));
            Steam_UserStats()->GetDownloadedLeaderboardEntry(record->entries, i, &result->entries[i], details.values,
                                                             LB_MAX_DETAILS);
            int32_t count = result->entries[i].detailCount;
            // The count is limited to the 64 values there is room for, because the text builder
            // encodes exactly this many.
            details.count = count < 0 ? 0 : count > LB_MAX_DETAILS ? LB_MAX_DETAILS : count;
        }
        // Marked complete last, when the count, name and entries are all in place.
        context->status = HTTP_REQ_COMPLETE;
    }
    delete handler;
}

// Inside this constructor, this has the derived type, so the owner pointer that reaches
// Leaderboard_OnFound converts back to exactly the type it casts to. The upload and download
// handlers rely on the same rule.
LeaderboardFindHandler::LeaderboardFindHandler()
    : name{}, result(STEAM_CB_LEADERBOARD_FIND_RESULT, this, Leaderboard_OnFound, sizeof(LeaderboardFindResult_t))
{
}

LeaderboardUploadHandler::LeaderboardUploadHandler(int32_t id)
    : postId(id),
      result(STEAM_CB_LEADERBOARD_SCORE_UPLOADED, this, Leaderboard_OnUploaded, sizeof(LeaderboardScoreUploaded_t))
{
}

LeaderboardDownloadHandler::LeaderboardDownloadHandler(int32_t id)
    : requestId(id),
      result(STEAM_CB_LEADERBOARD_SCORES_DOWNLOADED, this, Leaderboard_OnDownloaded,
             sizeof(LeaderboardScoresDownloaded_t))
{
}

// The handler must be filled in before asking, because Leaderboard_Ask takes the name and settings
// from it.
static void Leaderboard_StartLookup(const char* cutName, bool create, int32_t sortMethod, int32_t displayType)
{
    auto* handler = new LeaderboardFindHandler();
    memcpy(handler->name, cutName, LB_NAME_SIZE);
    handler->create = create;
    handler->sortMethod = sortMethod;
    handler->displayType = displayType;
    SteamAPICall_t call = Leaderboard_Ask(handler);
    handler->result.Set(call);
    if (call == 0)
        delete handler;
}

// True with the handle once the board is found; otherwise a lookup is on its way.
static bool Leaderboard_Find(const char* cutName, SteamLeaderboard_t* handle)
{
    // A known board whose lookup has not been answered gives false and starts no second lookup.
    if (LeaderboardListEntry* entry = Leaderboard_Entry(cutName)) {
        *handle = entry->handle;
        return entry->found != 0;
    }
    // Added before the lookup starts, because Leaderboard_OnFound needs the entry to store the
    // handle in.
    Leaderboard_Append(cutName);
    Leaderboard_StartLookup(cutName, false, 0, 0);
    return false;
}

// Gives true with the handle for a found board. Otherwise it starts a creating lookup unless one
// was already requested. A board known only from a plain lookup still gets a creating one, since a
// plain lookup does not create it.
static bool Leaderboard_FindOrCreate(const char* cutName, int32_t sortMethod, int32_t displayType,
                                     SteamLeaderboard_t* handle)
{
    LeaderboardListEntry* entry = Leaderboard_Entry(cutName);
    if (entry != nullptr && entry->found) {
        *handle = entry->handle;
        return true;
    }
    if (entry != nullptr && entry->createRequested)
        return false;
    if (entry == nullptr)
        entry = Leaderboard_Append(cutName);
    entry->createRequested = 1;
    Leaderboard_StartLookup(cutName, true, sortMethod, displayType);
    return false;
}

static bool Leaderboard_LoggedOn() { return Steam_User()->BLoggedOn(); }

// Sends a score, or queues it until the board's handle is known. It returns the post id in both
// cases and -1 when the user is not logged on. A negative buffer index means no extra data; a
// missing buffer is logged and the score goes out without data.
static double Leaderboard_Upload(const char* name, int32_t bufferIndex, bool force, int32_t score)
{
    if (!Leaderboard_LoggedOn()) {
        g_pLogConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    // Zeroed, so that the unused bytes of a partly filled last value are 0.
    int32_t details[LB_MAX_DETAIL_BYTES / 4] = {};
    int32_t detailCount = 0;
    if (bufferIndex >= 0) {
        IBuffer* buffer = Buffer_Get(bufferIndex);
        if (buffer == nullptr) {
            g_pLogConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        } else {
            // The data is what lies before the buffer's current position, limited first to its
            // size and then to 256 bytes.
            int32_t bytes = buffer->m_position < 0 ? 0 : buffer->m_position;
            if (bytes > buffer->m_size)
                bytes = buffer->m_size;
            if (bytes > LB_MAX_DETAIL_BYTES) {
                g_pLogConsole->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", bytes);
                bytes = LB_MAX_DETAIL_BYTES;
            }
            memcpy(details, buffer->m_data, size_t(bytes));
            // Rounds up to whole values: 10 bytes give 13 / 4 = 3 values, the last padded with two
            // zero bytes.
            detailCount = (bytes + 3) / 4;
        }
    }
    char cutName[LB_NAME_SIZE];
    Leaderboard_CopyName(cutName, name);
    int32_t postId = s_nextPostId++;
    SteamLeaderboard_t handle = 0;
    if (Leaderboard_Find(cutName, &handle)) {
        // To Steam, 2 means replace the score in any case and 1 means keep the better one.
        Leaderboard_SendUpload(handle, force ? 2 : 1, score, details, detailCount, postId);
    } else {
        // Fields not set below must start as zero: without data, details has to be null for
        // Leaderboard_FreeRequest.
        auto* request = static_cast<QueuedLeaderboardRequest*>(
            MemoryManager::Alloc(sizeof(QueuedLeaderboardRequest), __FILE__, __LINE__, true));
        memcpy(request->name, cutName, LB_NAME_SIZE);
        request->isPost = true;
        request->score = score;
        request->postId = postId;
        request->detailCount = detailCount;
        if (detailCount > 0) {
            // The array on the stack ends with this call, so a queued upload needs its own copy.
            request->details = static_cast<int32_t*>(
                MemoryManager::Alloc(size_t(detailCount) * sizeof(int32_t), __FILE__, __LINE__, false));
            memcpy(request->details, details, size_t(detailCount) * sizeof(int32_t));
        }
        request->next = s_queue;
        s_queue = request;
    }
    return double(postId);
}

// Creates the context that will carry the result, then sends the request or queues it until the
// board is found. The returned id is the context's and appears again in the event.
static double Leaderboard_Download(const char* name, int32_t type, int32_t start, int32_t end)
{
    if (!Leaderboard_LoggedOn()) {
        g_pLogConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    auto* context = new HTTP_REQ_CONTEXT(nullptr, int32_t(sizeof(LeaderboardDownloadResult)),
                                         Leaderboard_BuildDownloadMap, nullptr, nullptr, false);
    // Starts with a zero count, so the block holds no entries until Steam's answer fills it.
    memset(context->data, 0, sizeof(LeaderboardDownloadResult));
    int32_t requestId = context->id;
    char cutName[LB_NAME_SIZE];
    Leaderboard_CopyName(cutName, name);
    SteamLeaderboard_t handle = 0;
    if (Leaderboard_Find(cutName, &handle)) {
        Leaderboard_SendDownload(handle, type, start, end, requestId);
    } else {
        // isPost is left at zero, which marks the request as a download.
        auto* request = static_cast<QueuedLeaderboardRequest*>(
            MemoryManager::Alloc(sizeof(QueuedLeaderboardRequest), __FILE__, __LINE__, true));
        memcpy(request->name, cutName, LB_NAME_SIZE);
        request->requestType = type;
        request->rangeStart = start;
        request->rangeEnd = end;
        request->context = context;
        request->next = s_queue;
        s_queue = request;
    }
    return double(requestId);
}

// Gives -1 without Steam, 0 when the user is not logged on, and 1 once the board is known or its
// lookup has been requested.
void F_SteamCreateLeaderboard(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t sortMethod = ZyGetInt32(args, 1);
        int32_t displayType = ZyGetInt32(args, 2);
        if (Leaderboard_LoggedOn()) {
            char cutName[LB_NAME_SIZE];
            Leaderboard_CopyName(cutName, name);
            SteamLeaderboard_t handle = 0;
            // The answer is not needed here; the call is made to get the board into the list, so
            // later uploads and downloads can use it.
            Leaderboard_FindOrCreate(cutName, sortMethod, displayType, &handle);
            value = 1;
        } else {
            g_pLogConsole->Output("Create leaderboard failed: must be logged on\n");
            value = 0;
        }
    }
    SteamResult_Real(result, value);
}

// Passes -1 as the buffer index for no extra data, and false so that a better score already on the
// board stays.
void F_SteamUploadScore(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        value = Leaderboard_Upload(name, -1, false, ZyGetInt32(args, 1));
    }
    SteamResult_Real(result, value);
}

// The third argument chooses whether the new score replaces a better one.
void F_SteamUploadScoreExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t score = ZyGetInt32(args, 1);
        value = Leaderboard_Upload(name, -1, ZyGetBool(args, 2), score);
    }
    SteamResult_Real(result, value);
}

// The third argument is a buffer index whose contents up to its position travel with the score.
void F_SteamUploadScoreBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t score = ZyGetInt32(args, 1);
        value = Leaderboard_Upload(name, ZyGetInt32(args, 2), false, score);
    }
    SteamResult_Real(result, value);
}

// Takes the buffer third and the force flag fourth, while Leaderboard_Upload expects the score
// last.
void F_SteamUploadScoreBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t score = ZyGetInt32(args, 1);
        int32_t buffer = ZyGetInt32(args, 2);
        value = Leaderboard_Upload(name, buffer, ZyGetBool(args, 3), score);
    }
    SteamResult_Real(result, value);
}

void F_SteamDownloadScores(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t start = ZyGetInt32(args, 1);
        value = Leaderboard_Download(name, 0, start, ZyGetInt32(args, 2));
    }
    SteamResult_Real(result, value);
}

// The range is relative to the user's own rank: -4 to 5 asks for four entries before, the user's
// own and five after.
void F_SteamDownloadScoresAroundUser(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t start = ZyGetInt32(args, 1);
        value = Leaderboard_Download(name, 1, start, ZyGetInt32(args, 2));
    }
    SteamResult_Real(result, value);
}

// Steam ignores the range for a friends request, so zeros are passed; the answer is still cut to
// LB_MAX_ENTRIES.
void F_SteamDownloadFriendsScores(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised())
        value = Leaderboard_Download(ZyGetString(args, 0), 2, 0, 0);
    SteamResult_Real(result, value);
}
