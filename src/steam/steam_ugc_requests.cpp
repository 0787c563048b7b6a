// Steam workshop requests whose results come later: download, create, submit, subscribe, unsubscribe,
// item details and queries, each posted as event 69 with its map.
#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/ds_native.h"
#include "data/async_post.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_builtins.h"
#include "steam/steam_state.h"
#include "os/load_save.h"

// Turns a script's workshop calls into Steam calls whose answers arrive later as async events. A
// builtin makes a handler with a fresh id, starts the Steam call and gives both to UGC_Send, which
// registers the handler and returns the id to the script. When Steam answers, the matching result
// function builds a map with that id, posts it and deletes the handler. Until then the handler
// sits on one shared list, which shutdown empties.
constexpr int UGC_DOWNLOAD_PATH_SIZE = 2048;
constexpr int UGC_DESTINATION_SIZE = 1024;

// Head of the list of waiting requests; the SteamPending constructor gets its address.
static SteamPending* s_requests;

// A request's id and the call result that answers it.
struct UGCRequestHandler : SteamPending {
    // The call result gets this object as its owner, and the result functions cast that pointer
    // back to UGCRequestHandler. The number, handler and size must belong to the same Steam
    // record.
    UGCRequestHandler(int32_t requestId, int32_t number, SteamCallResult::Handler handler, int32_t size)
        : SteamPending(&s_requests), id(requestId), result(number, this, handler, size)
    {
    }
    int32_t id;
    SteamCallResult result;
    // Holds the name as the script gave it, which the event returns in place of the resolved path.
    char destination[UGC_DESTINATION_SIZE] = {};   // downloads
    // Kept from the moment of sending, so that reading and releasing the query do not depend on
    // the record that comes back.
    UGCQueryHandle_t query = 0;                     // queries
};

// Events are posted by the result functions alone, so a request dropped here ends without one.
void Steam_UGC_FreeRequests() { SteamPending::FreeAll(&s_requests); }

// A record's text field, which need not be terminated, read up to the field's end.
static void UGC_AddText(int32_t map, const char* key, const char* field, int fieldSize)
{
    int length = String_BoundedLength(field, fieldSize);
    // One byte more than the text, for the terminator. A 4-byte field filled with "abcd" has
    // length 4, takes a 5-byte block and gets its zero at index 4.
    auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    memcpy(text, field, size_t(length));
    text[length] = '\0';
    DsMap_AddString(map, key, text);
    MemoryManager::Free(text);
}

// Shared by the details event, which adds these keys to its own map, and by the query event, which
// makes one map per item.
static void UGC_AddItemDetails(int32_t map, const SteamUGCDetails_t* details)
{
    // Ids and file handles are 64-bit and go in as integers, since a double would round those
    // above 2^53; the smaller numbers go in as reals.
    DsMap_AddInt64(map, "published_file_id", int64_t(details->item));
    // In the details event UGC_ResultMap has already added this key, but with the same value,
    // because the details are added only for a result of 1.
    DsMap_AddReal(map, "result", details->result);
    DsMap_AddReal(map, "file_type", details->fileType);
    DsMap_AddReal(map, "creator_app_id", details->creatorAppId);
    DsMap_AddReal(map, "consumer_app_id", details->consumerAppId);
    UGC_AddText(map, "title", details->title, int(sizeof details->title));
    UGC_AddText(map, "description", details->description, int(sizeof details->description));
    DsMap_AddInt64(map, "steam_id_owner", int64_t(details->steamIdOwner));
    DsMap_AddReal(map, "time_created", details->timeCreated);
    DsMap_AddReal(map, "time_updated", details->timeUpdated);
    DsMap_AddReal(map, "time_added_to_user_list", details->timeAddedToUserList);
    DsMap_AddReal(map, "visibility", details->visibility);
    DsMap_AddReal(map, "banned", details->banned ? 1 : 0);
    DsMap_AddReal(map, "accepted_for_use", details->acceptedForUse ? 1 : 0);
    DsMap_AddReal(map, "tags_truncated", details->tagsTruncated ? 1 : 0);
    UGC_AddText(map, "tags", details->tags, int(sizeof details->tags));
    DsMap_AddInt64(map, "handle_file", int64_t(details->file));
    DsMap_AddInt64(map, "handle_preview_file", int64_t(details->previewFile));
    UGC_AddText(map, "filename", details->fileName, int(sizeof details->fileName));
    DsMap_AddReal(map, "file_size", details->fileSize);
    DsMap_AddReal(map, "preview_file_size", details->previewFileSize);
    UGC_AddText(map, "url", details->url, int(sizeof details->url));
    DsMap_AddReal(map, "votes_up", details->votesUp);
    DsMap_AddReal(map, "votes_down", details->votesDown);
    DsMap_AddReal(map, "score", double(details->score));
    DsMap_AddReal(map, "num_children", details->numChildren);
    // The low 32 bits of a Steam id are the account number: 0x0110000100000005 gives 5. The
    // unsigned cast keeps numbers above 2^31 from turning negative.
    DsMap_AddReal(map, "account_id_owner", double(uint32_t(details->steamIdOwner)));
}

// The three keys every result map opens with.
static int32_t UGC_ResultMap(const UGCRequestHandler* handler, const char* eventType, int32_t resultCode)
{
    // The id is what lets a script match the event to the value its builtin returned. Callers pass
    // 0 as the result for an I/O failure, which keeps it apart from Steam's success code of 1.
    int32_t map = DsMap_Create();
    DsMap_AddReal(map, "id", handler->id);
    DsMap_AddString(map, "event_type", eventType);
    DsMap_AddReal(map, "result", resultCode);
    return map;
}

static void UGC_Post(int32_t map) { Async_PostEventWithMap(map, ASYNC_EVENT_STEAM); }

static void UGC_OnDownloaded(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<UGCRequestHandler*>(owner);
    auto* record = static_cast<RemoteStorageDownloadUGCResult_t*>(data);
    // An I/O failure changes only the result; the other keys are present either way, so a script
    // has to look at the result first.
    int32_t map = UGC_ResultMap(handler, "ugc_download", ioFailure ? 0 : record->result);
    UGC_AddText(map, "original_filename", record->fileName, int(sizeof record->fileName));
    DsMap_AddString(map, "dest_filename", handler->destination);
    DsMap_AddInt64(map, "ugc_handle", int64_t(record->file));
    UGC_Post(map);
    // This also destroys the call result that is calling this function, so nothing of the handler
    // may be used afterwards. The map has taken its id and destination by now.
    delete handler;
}

static void UGC_OnCreated(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<UGCRequestHandler*>(owner);
    auto* record = static_cast<CreateItemResult_t*>(data);
    int32_t map = UGC_ResultMap(handler, "ugc_create_item", ioFailure ? 0 : record->result);
    DsMap_AddReal(map, "legal_agreement_required", record->legalAgreementRequired ? 1 : 0);
    // The id Steam gave the new item, which a script needs for later calls about it.
    DsMap_AddInt64(map, "published_file_id", int64_t(record->item));
    UGC_Post(map);
    delete handler;
}

static void UGC_OnSubmitted(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<UGCRequestHandler*>(owner);
    auto* record = static_cast<SubmitItemUpdateResult_t*>(data);
    // This map carries no item id, so a script that updates several items tells them apart by the
    // request id.
    int32_t map = UGC_ResultMap(handler, "ugc_update_item", ioFailure ? 0 : record->result);
    DsMap_AddReal(map, "legal_agreement_required", record->legalAgreementRequired ? 1 : 0);
    UGC_Post(map);
    delete handler;
}

// Subscribe and unsubscribe results share their layout.
static void UGC_PostSubscription(void* owner, void* data, bool ioFailure, const char* eventType)
{
    auto* handler = static_cast<UGCRequestHandler*>(owner);
    // Used for the unsubscribe record too, so the result and item fields must stay at the same
    // offsets in both structures.
    auto* record = static_cast<RemoteStorageSubscribePublishedFileResult_t*>(data);
    int32_t map = UGC_ResultMap(handler, eventType, ioFailure ? 0 : record->result);
    DsMap_AddInt64(map, "published_file_id", int64_t(record->item));
    UGC_Post(map);
    delete handler;
}

static void UGC_OnSubscribed(void* owner, void* data, bool ioFailure)
{
    // The event type differs from the "ugc_item_subscribed" of the subscription callback: this one
    // answers a script's own request and carries its id.
    UGC_PostSubscription(owner, data, ioFailure, "ugc_subscribe_item");
}

static void UGC_OnUnsubscribed(void* owner, void* data, bool ioFailure)
{
    UGC_PostSubscription(owner, data, ioFailure, "ugc_unsubscribe_item");
}

static void UGC_OnDetails(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<UGCRequestHandler*>(owner);
    auto* record = static_cast<SteamUGCRequestUGCDetailsResult_t*>(data);
    // The result comes from inside the item details, as the record's outcome and the item's are
    // one value here.
    int32_t resultCode = ioFailure ? 0 : record->details.result;
    int32_t map = UGC_ResultMap(handler, "ugc_item_details", resultCode);
    DsMap_AddReal(map, "cached_data", record->cachedData ? 1 : 0);
    // On any other result the map has only the opening keys and "cached_data".
    if (resultCode == 1)
        UGC_AddItemDetails(map, &record->details);
    UGC_Post(map);
    delete handler;
}

static void UGC_OnQueried(void* owner, void* data, bool ioFailure)
{
    auto* handler = static_cast<UGCRequestHandler*>(owner);
    auto* record = static_cast<SteamUGCQueryCompleted_t*>(data);
    int32_t resultCode = ioFailure ? 0 : record->result;
    int32_t map = UGC_ResultMap(handler, "ugc_query", resultCode);
    DsMap_AddReal(map, "num_results", record->resultsReturned);
    DsMap_AddReal(map, "total_matching", record->totalMatching);
    // The query is released before the event is posted, so this handle serves to recognise the
    // query and not to read more from it.
    DsMap_AddInt64(map, "ugc_query_handle", int64_t(record->query));
    DsMap_AddReal(map, "cached_data", record->cachedData ? 1 : 0);
    ISteamUGC* ugc = Steam_UGC();
    // Without a success, a result or the interface, no list is made and the map has no
    // "results_list" key.
    if (resultCode == 1 && record->resultsReturned > 0 && ugc != nullptr) {
        int32_t list = DsList_Create();
        DsMap_AddList(map, "results_list", list);
        // One block serves all results in turn, so each must be put into its own map before the
        // next is read.
        auto* details = static_cast<SteamUGCDetails_t*>(
            MemoryManager::Alloc(sizeof(SteamUGCDetails_t), __FILE__, __LINE__, true));
        // The results have to be read before the query is released below, since Steam discards
        // them with it.
        for (uint32_t i = 0; i < record->resultsReturned; i++) {
            // A result that cannot be read is skipped, so the list can be shorter than
            // "num_results": with 3 returned and index 1 failing, it holds 2 maps.
            if (!ugc->GetQueryUGCResult(handler->query, i, details))
                continue;
            int32_t itemMap = DsMap_Create();
            UGC_AddItemDetails(itemMap, details);
            DsList_AddMap(list, itemMap);
        }
        MemoryManager::Free(details);
    }
    // The handle this request sent is released, whatever the record says.
    if (ugc != nullptr)
        ugc->ReleaseQueryUGCRequest(handler->query);
    UGC_Post(map);
    delete handler;
}

// Registers the handler for the call, or drops it when nothing was sent; the id either way.
static double UGC_Send(UGCRequestHandler* handler, SteamAPICall_t call)
{
    // Copied first, because the handler may be deleted before the return.
    int32_t id = handler->id;
    // Steam uses 0 for a call that was not started. The script still gets an id then, but no event
    // follows it. Registering after the call has started is in time, as Steam delivers results
    // only when callbacks are run.
    if (call != 0)
        handler->result.Set(call);
    else
        delete handler;
    return id;
}

static UGCRequestHandler* UGC_NewHandler(int32_t number, SteamCallResult::Handler onResult, int32_t size)
{
    // The id comes from a counter shared with other requests, so a script can tell workshop ids
    // from theirs. The new handler joins the waiting list through its base class.
    return new UGCRequestHandler(Steam_NextRequestId(), number, onResult, size);
}

// The destination is resolved as every script file name is, so that the file builtins find it later;
// a name the save area refuses makes no request.
void F_SteamUGCDownload(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stays -1 when remote storage is absent and also when the name is refused; no id is used up
    // in either case.
    double value = -1;
    if (Steam_HasRemoteStorage()) {
        UGCHandle_t content = UGCHandle_t(ZyGetInt64(args, 0));
        const char* name = ZyGetString(args, 1);
        char path[UGC_DOWNLOAD_PATH_SIZE];
        if (LoadSave_ResolveSavePath(path, sizeof path, name) == 0) {
            UGCRequestHandler* handler = UGC_NewHandler(STEAM_CB_DOWNLOAD_UGC_RESULT, UGC_OnDownloaded,
                                                        sizeof(RemoteStorageDownloadUGCResult_t));
            // Cut to 1023 characters if longer. The copy affects only the event's "dest_filename",
            // as Steam is given the full resolved path.
            snprintf(handler->destination, sizeof handler->destination, "%s", name);
            value = UGC_Send(handler, Steam_RemoteStorage()->UGCDownloadToLocation(content, path, 0));
        }
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCCreateItem(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        AppId_t consumer = AppId_t(ZyGetUint32(args, 0));
        int32_t fileType = ZyGetInt32(args, 1);
        UGCRequestHandler* handler = UGC_NewHandler(STEAM_CB_CREATE_ITEM_RESULT, UGC_OnCreated, sizeof(CreateItemResult_t));
        // If CreateItem returns 0, UGC_Send deletes the handler just made, so it must not be used
        // after this line.
        value = UGC_Send(handler, Steam_UGC()->CreateItem(consumer, fileType));
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCSubmitItemUpdate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        // Scripts carry the 64-bit update handle as an integer, and it goes back to Steam
        // unchanged.
        UGCUpdateHandle_t update = UGCUpdateHandle_t(ZyGetInt64(args, 0));
        const char* note = ZyGetString(args, 1);
        UGCRequestHandler* handler =
            UGC_NewHandler(STEAM_CB_SUBMIT_ITEM_UPDATE_RESULT, UGC_OnSubmitted, sizeof(SubmitItemUpdateResult_t));
        value = UGC_Send(handler, Steam_UGC()->SubmitItemUpdate(update, note));
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCSubscribeItem(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        PublishedFileId_t item = PublishedFileId_t(ZyGetInt64(args, 0));
        UGCRequestHandler* handler = UGC_NewHandler(STEAM_CB_SUBSCRIBE_PUBLISHED_FILE_RESULT, UGC_OnSubscribed,
                                                    sizeof(RemoteStorageSubscribePublishedFileResult_t));
        value = UGC_Send(handler, Steam_UGC()->SubscribeItem(item));
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCUnsubscribeItem(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        PublishedFileId_t item = PublishedFileId_t(ZyGetInt64(args, 0));
        // The size is that of the unsubscribe record, even though the shared result function reads
        // it through the subscribe type.
        UGCRequestHandler* handler = UGC_NewHandler(STEAM_CB_UNSUBSCRIBE_PUBLISHED_FILE_RESULT, UGC_OnUnsubscribed,
                                                    sizeof(RemoteStorageUnsubscribePublishedFileResult_t));
        value = UGC_Send(handler, Steam_UGC()->UnsubscribeItem(item));
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCRequestItemDetails(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        PublishedFileId_t item = PublishedFileId_t(ZyGetInt64(args, 0));
        // The age in seconds up to which Steam may answer from its cache; "cached_data" in the
        // event tells whether it did.
        uint32_t maxAge = ZyGetUint32(args, 1);
        UGCRequestHandler* handler = UGC_NewHandler(STEAM_CB_UGC_REQUEST_DETAILS_RESULT, UGC_OnDetails,
                                                    sizeof(SteamUGCRequestUGCDetailsResult_t));
        value = UGC_Send(handler, Steam_UGC()->RequestUGCDetails(item, maxAge));
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCSendQuery(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        UGCQueryHandle_t query = UGCQueryHandle_t(ZyGetInt64(args, 0));
        UGCRequestHandler* handler =
            UGC_NewHandler(STEAM_CB_UGC_QUERY_COMPLETED, UGC_OnQueried, sizeof(SteamUGCQueryCompleted_t));
        // Must be set before UGC_Send, which may delete the handler. UGC_OnQueried reads the
        // results and releases the query through this field.
        handler->query = query;
        value = UGC_Send(handler, Steam_UGC()->SendQueryUGCRequest(query));
    }
    SteamResult_Real(result, value);
}
