// Steam workshop items on this machine: start-up over the subscribed items, the subscription and
// install callbacks, the whitelisting of installed folders, and the install and update state builtins.
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "core/support.h"
#include "data/ds_native.h"
#include "data/async_post.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_builtins.h"
#include "steam/steam_state.h"
#include "os/load_save.h"

// Keeps the script side in step with the workshop items this user is subscribed to. Start-up
// registers three callbacks and whitelists the folder of each subscribed item that has install
// information; later installs reach the same whitelisting through their callback. The callbacks
// drop records of other apps and post the rest as async events. The builtins ask Steam afresh each
// time and fill a list or map of the script's. Steam_UGC_Init needs the Steam interfaces bound
// first, and Steam_UGC_Shutdown also drops the requests still pending.
constexpr uint32_t UGC_WHITELIST_FOLDER_SIZE = 1024;
constexpr uint32_t UGC_INFO_FOLDER_SIZE = 512;

struct UGCCallbacks : SteamAllocated {
    UGCCallbacks();
    SteamCallback subscribed;
    SteamCallback unsubscribed;
    SteamCallback installed;
};
static UGCCallbacks* s_callbacks;

// A folder that fills its buffer may have been cut, and a cut folder would name (and open) others.
static bool UGC_FolderFits(const char* folder, uint32_t size)
{
    // The last byte is for the terminator, so a length of size - 1 means a full buffer. With a
    // size of 512, a folder of 510 characters passes and one of 511 is refused.
    return String_BoundedLength(folder, int(size)) < int(size) - 1;
}

// Adds the folder (a legacy item's file: its directory) as a directory entry unless one covers it.
static void UGC_WhitelistFolder(const char* folder, bool legacy)
{
    // Only a legacy item allocates here; otherwise directory stays null and path points at the
    // caller's buffer. Path may point into this block, so the block is freed last.
    char* directory = legacy ? Path_GetDirectory(folder, 0) : nullptr;
    const char* path = legacy ? directory : folder;
    // An empty entry would cover every path.
    if (path[0] != '\0' && !Whitelist_ContainsDirectory(g_AllowedPaths, path)) {
        g_pLogConsole->Output("Adding Workshop Item to whitelist: %s\n", path);
        Whitelist_Add(&g_AllowedPaths, path, true);
    }
    MemoryManager::Free(directory);
}

static void UGC_WhitelistItem(PublishedFileId_t item)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr)
        return;
    // The state is needed only for its legacy bit, which decides whether the install path names a
    // file or a folder.
    uint32_t state = ugc->GetItemState(item);
    uint64_t size = 0;
    uint32_t timestamp = 0;
    char folder[UGC_WHITELIST_FOLDER_SIZE] = {};
    if (!ugc->GetItemInstallInfo(item, &size, folder, sizeof folder, &timestamp) ||
        !UGC_FolderFits(folder, sizeof folder))
        return;
    UGC_WhitelistFolder(folder, (state & STEAM_ITEM_LEGACY) != 0);
}

// Steam can report items of other apps too, so each callback asks this before it logs, whitelists
// or posts.
static bool UGC_IsOurApp(AppId_t appId) { return appId == Steam_Utils()->GetAppID(); }

static void UGC_PostItem(const char* eventType, PublishedFileId_t item)
{
    int32_t map = DsMap_Create();
    DsMap_AddString(map, "event_type", eventType);
    // Item ids are 64-bit, so they go in as integers: a double is exact only up to 2^53.
    DsMap_AddInt64(map, "published_file_id", int64_t(item));
    Async_PostEventWithMap(map, ASYNC_EVENT_STEAM);
}

static void UGC_OnSubscribed(void* data)
{
    auto* record = static_cast<RemoteStoragePublishedFileSubscribed_t*>(data);
    if (!UGC_IsOurApp(record->appId))
        return;
    g_pLogConsole->Output("Steam UGC - an item was subscribed (%ld)\n", long(record->item));
    UGC_PostItem("ugc_item_subscribed", record->item);
}

static void UGC_OnUnsubscribed(void* data)
{
    auto* record = static_cast<RemoteStoragePublishedFileUnsubscribed_t*>(data);
    if (!UGC_IsOurApp(record->appId))
        return;
    g_pLogConsole->Output("Steam UGC - an item was unsubscribed (%ld)\n", long(record->item));
    UGC_PostItem("ugc_item_unsubscribed", record->item);
}

static void UGC_OnInstalled(void* data)
{
    auto* record = static_cast<ItemInstalled_t*>(data);
    if (!UGC_IsOurApp(record->appId))
        return;
    g_pLogConsole->Output("SteamUGC - an item was installed (%x)\n", unsigned(record->item));
    // The folder is whitelisted before the event is posted, so that a script answering the event
    // can already open the item's files.
    UGC_WhitelistItem(record->item);
    UGC_PostItem("ugc_item_installed", record->item);
}

// Each size is that of the record the paired handler casts its data to, so the number, handler and
// size must change together.
UGCCallbacks::UGCCallbacks()
    : subscribed(STEAM_CB_PUBLISHED_FILE_SUBSCRIBED, UGC_OnSubscribed, sizeof(RemoteStoragePublishedFileSubscribed_t)),
      unsubscribed(STEAM_CB_PUBLISHED_FILE_UNSUBSCRIBED, UGC_OnUnsubscribed,
                   sizeof(RemoteStoragePublishedFileUnsubscribed_t)),
      installed(STEAM_CB_ITEM_INSTALLED, UGC_OnInstalled, sizeof(ItemInstalled_t))
{
}

// The subscribed ids in a new memory-manager block (count of them in *count), or null for none.
static PublishedFileId_t* UGC_SubscribedItems(uint32_t wanted, uint32_t* count)
{
    *count = 0;
    if (wanted == 0)
        return nullptr;
    auto* items = static_cast<PublishedFileId_t*>(
        MemoryManager::Alloc(size_t(wanted) * sizeof(PublishedFileId_t), __FILE__, __LINE__, true));
    // The number of subscriptions can change between the two calls, so the count is capped by the
    // block. With 5 wanted, 3 fetched gives 3, and 7 fetched would still give 5.
    uint32_t fetched = Steam_UGC()->GetSubscribedItems(items, wanted);
    *count = fetched < wanted ? fetched : wanted;
    return items;
}

void Steam_UGC_Init()
{
    // The callbacks are registered even when the workshop interface turns out to be null, which is
    // why UGC_WhitelistItem tests the interface again.
    s_callbacks = new UGCCallbacks();
    s_callbacks->subscribed.Register();
    s_callbacks->unsubscribed.Register();
    s_callbacks->installed.Register();
    if (Steam_User()->BLoggedOn())
        g_pLogConsole->Output("Logged in steam user id %ld\n", long(Steam_User()->GetSteamID()));
    if (Steam_UGC() == nullptr) {
        g_pLogConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    uint32_t wanted = Steam_UGC()->GetNumSubscribedItems();
    g_pLogConsole->Output("Found %d subscribed items\n", int32_t(wanted));
    uint32_t count = 0;
    // Null with a count of 0 when nothing is subscribed, so the loop does not run.
    PublishedFileId_t* items = UGC_SubscribedItems(wanted, &count);
    for (uint32_t i = 0; i < count; i++)
        UGC_WhitelistItem(items[i]);
    MemoryManager::Free(items);
}

void Steam_UGC_Shutdown()
{
    delete s_callbacks;
    s_callbacks = nullptr;
    Steam_UGC_FreeRequests();
}

void F_SteamUGCNumSubscribedItems(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // -1 means there is no workshop interface, while 0 means no subscriptions.
    SteamResult_Real(result, Steam_HasUGC() ? double(Steam_UGC()->GetNumSubscribedItems()) : -1.0);
}

static double UGC_ListSubscribed(int32_t list)
{
    uint32_t wanted = Steam_UGC()->GetNumSubscribedItems();
    if (list < 0)
        return 0;
    // Old entries go even when nothing is subscribed; a negative list returns 0 before this and
    // touches nothing.
    DsList_Clear(list);
    uint32_t count = 0;
    PublishedFileId_t* items = UGC_SubscribedItems(wanted, &count);
    for (uint32_t i = 0; i < count; i++)
        DsList_AddInt64(list, int64_t(items[i]));
    MemoryManager::Free(items);
    return count;
}

void F_SteamUGCGetSubscribedItems(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SteamResult_Real(result, Steam_HasUGC() ? UGC_ListSubscribed(ZyGetInt32(args, 0)) : -1.0);
}

// Returns 1 when Steam has install information and 0 when not. A negative map skips the report but
// not the whitelisting, and on failure a given map is left empty.
static double UGC_InstallInfo(PublishedFileId_t item, int32_t map)
{
    uint32_t state = Steam_UGC()->GetItemState(item);
    uint64_t size = 0;
    uint32_t timestamp = 0;
    char folder[UGC_INFO_FOLDER_SIZE] = {};
    bool ok = Steam_UGC()->GetItemInstallInfo(item, &size, folder, sizeof folder, &timestamp);
    // This buffer is half the size of the one in UGC_WhitelistItem, so a folder of 600 characters
    // can be whitelisted there but is not reported here. The call then still returns 1, with no
    // "folder" key in the map.
    bool fits = UGC_FolderFits(folder, sizeof folder);
    bool legacy = (state & STEAM_ITEM_LEGACY) != 0;
    if (map >= 0) {
        DsMap_Clear(map);
        if (ok) {
            DsMap_AddReal(map, "size_on_disk", double(size));
            DsMap_AddReal(map, "legacy_item", legacy ? 1 : 0);
            if (fits)
                DsMap_AddString(map, "folder", folder);
        }
    }
    // Whitelisted here as well, so that a script can open the folder it has just been told of.
    if (ok && fits)
        UGC_WhitelistFolder(folder, legacy);
    return ok ? 1 : 0;
}

void F_SteamUGCGetItemInstallInfo(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        PublishedFileId_t item = PublishedFileId_t(ZyGetInt64(args, 0));
        value = UGC_InstallInfo(item, ZyGetInt32(args, 1));
    }
    SteamResult_Real(result, value);
}

// The return value follows the download information alone. When Steam has none, the result is 0
// and the map stays empty, whatever the item's state says.
static double UGC_UpdateInfo(PublishedFileId_t item, int32_t map)
{
    uint64_t downloaded = 0, total = 0;
    bool ok = Steam_UGC()->GetItemDownloadInfo(item, &downloaded, &total);
    uint32_t state = Steam_UGC()->GetItemState(item);
    if (map >= 0) {
        DsMap_Clear(map);
        if (ok) {
            // The state is a set of bits, so several keys can be 1 at once, as for an item that is
            // installed and also needs an update.
            DsMap_AddReal(map, "needs_update", (state & STEAM_ITEM_NEEDS_UPDATE) ? 1 : 0);
            DsMap_AddReal(map, "is_downloading", (state & STEAM_ITEM_DOWNLOADING) ? 1 : 0);
            DsMap_AddReal(map, "bytes_downloaded", double(downloaded));
            DsMap_AddReal(map, "bytes_total", double(total));
            DsMap_AddReal(map, "is_legacy", (state & STEAM_ITEM_LEGACY) ? 1 : 0);
            DsMap_AddReal(map, "is_download_pending", (state & STEAM_ITEM_DOWNLOAD_PENDING) ? 1 : 0);
            DsMap_AddReal(map, "is_installed", (state & STEAM_ITEM_INSTALLED) ? 1 : 0);
        }
    }
    return ok ? 1 : 0;
}

void F_SteamUGCGetItemUpdateInfo(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stays -1 without the workshop interface, which keeps that case apart from the 0 of an item
    // with no download information.
    double value = -1;
    if (Steam_HasUGC()) {
        PublishedFileId_t item = PublishedFileId_t(ZyGetInt64(args, 0));
        value = UGC_UpdateInfo(item, ZyGetInt32(args, 1));
    }
    SteamResult_Real(result, value);
}
