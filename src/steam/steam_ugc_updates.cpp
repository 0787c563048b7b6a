// Steam workshop item updates and queries: the item settings of an update, its progress, and the
// creation and settings of queries.
#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "data/ds_native.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_builtins.h"
#include "steam/steam_state.h"
#include "os/load_save.h"

// Script builtins that edit a workshop item and build workshop queries by passing handles to the
// Steam UGC interface. An update begins with F_SteamUGCStartItemUpdate, whose handle goes back to
// the script and returns as argument 0 of the item setters and the progress call; queries follow
// the same pattern with their own creators and setters. Nothing is remembered here between calls,
// so the script must keep its handles. Apart from the start call, the builtins answer -1 when the
// interface is absent, so a script can tell that from a refusal.
static const char* const kUpdateStatusNames[] = {"Invalid", "PreparingConfig", "PreparingContent",
                                                 "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};

// Steam not running leaves the result as the caller preset it.
void F_SteamUGCStartItemUpdate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!Steam_HasUGC())
        return;
    AppId_t consumer = AppId_t(ZyGetUint32(args, 0));
    PublishedFileId_t item = PublishedFileId_t(ZyGetInt64(args, 1));
    // The handle is a 64-bit value and travels as int64, because a real holds whole numbers
    // exactly only up to 2^53 and could change its low bits.
    SteamResult_Int64(result, int64_t(Steam_UGC()->StartItemUpdate(consumer, item)));
}

// A text field of a pending item update: 1 or 0 as the interface answers, -1 without it.
static void UGC_SetItemText(RValue& result, RValue* args, bool (ISteamUGC::*set)(UGCUpdateHandle_t, const char*))
{
    double value = -1;
    if (Steam_HasUGC()) {
        UGCUpdateHandle_t update = UGCUpdateHandle_t(ZyGetInt64(args, 0));
        // The member pointer picks the interface method, so title and description share the handle
        // decoding and the result rule.
        value = (Steam_UGC()->*set)(update, ZyGetString(args, 1)) ? 1 : 0;
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCSetItemTitle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    UGC_SetItemText(result, args, &ISteamUGC::SetItemTitle);
}

void F_SteamUGCSetItemDescription(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    UGC_SetItemText(result, args, &ISteamUGC::SetItemDescription);
}

void F_SteamUGCSetItemVisibility(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        UGCUpdateHandle_t update = UGCUpdateHandle_t(ZyGetInt64(args, 0));
        // The visibility number is passed on without a range check here; the answer of the
        // interface alone decides between 1 and 0.
        value = Steam_UGC()->SetItemVisibility(update, ZyGetInt32(args, 1)) ? 1 : 0;
    }
    SteamResult_Real(result, value);
}

// The array's strings in order; other elements are skipped, and without any string no call is made.
static double UGC_SetTags(UGCUpdateHandle_t update, const RValue* tags)
{
    // The kind is tested before arr is read, since the field means an array only for that kind. A
    // value of another kind and a null array both give 0, the same answer as a refusal.
    if (RValue_Kind(tags) != VALUE_ARRAY || tags->arr == nullptr)
        return 0;
    int32_t length = RefDynamicArrayOfRValue::Length(tags->arr);
    if (length <= 0)
        return 0;
    // Sized for the case where every element is a string. The length is positive by now, so the
    // block is never of zero size.
    auto* texts = static_cast<const char**>(
        MemoryManager::Alloc(size_t(length) * sizeof(const char*), __FILE__, __LINE__, false));
    int32_t count = 0;
    for (int32_t i = 0; i < length; i++) {
        const RValue* element = RefDynamicArrayOfRValue::ElementAt(tags->arr, i);
        // The pointers borrow the text of the array's own strings, so the array must stay
        // unchanged until SetItemTags returns. Skipped elements leave no gap: ["a", 5, "b"] fills
        // slots 0 and 1 and ends with count 2. A string without text still counts, as an empty
        // tag.
        if (RValue_Kind(element) == VALUE_STRING)
            texts[count++] = element->str && element->str->text ? element->str->text : "";
    }
    // Passes count and not length, because the slots after count were never written.
    bool accepted = count > 0 && Steam_UGC()->SetItemTags(update, texts, count);
    // Releases only the pointer list, and only after the call that reads it; the texts belong to
    // the array.
    MemoryManager::Free(texts);
    return accepted ? 1 : 0;
}

void F_SteamUGCSetItemTags(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    // UGC_SetTags uses the interface without testing for it, so this check must come first.
    if (Steam_HasUGC())
        value = UGC_SetTags(UGCUpdateHandle_t(ZyGetInt64(args, 0)), &args[1]);
    SteamResult_Real(result, value);
}

// The save area first, then the bundle.
static bool UGC_FindDirectory(const char* name, char* path, int size)
{
    // A resolver answers 0 when it has filled path. A directory in the save area hides one of the
    // same name in the bundle.
    if (LoadSave_ResolveSavePath(path, size, name) == 0 && Directory_Exists(path))
        return true;
    // Writes over the path left by the first attempt. After a false return path may hold a
    // rejected name, so callers use it only on true.
    return LoadSave_ResolveBundlePath(path, size, name) == 0 && Directory_Exists(path);
}

static bool UGC_FindFile(const char* name, char* path, int size)
{
    // Existence is tested by name before the path is built, unlike in UGC_FindDirectory. Once the
    // save area has the file its outcome is final: if the path does not resolve, the bundle is not
    // tried.
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ResolveSavePath(path, size, name) == 0;
    if (LoadSave_BundleFileExists(name))
        return LoadSave_ResolveBundlePath(path, size, name) == 0;
    return false;
}

void F_SteamUGCSetItemContent(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        UGCUpdateHandle_t update = UGCUpdateHandle_t(ZyGetInt64(args, 0));
        const char* name = ZyGetString(args, 1);
        char path[LOADSAVE_PATH_SIZE];
        // From here on the interface is present, so a directory that is not found reads as 0 and
        // not as -1.
        value = 0;
        if (!UGC_FindDirectory(name, path, sizeof path)) {
            g_pLogConsole->Output("ERROR:failed to find content directory %s\n", name);
        } else {
            g_pLogConsole->Output("Found content directory: %s\n", path);
            // Steam receives the resolved path, not the name the script gave, which is relative to
            // the save area or the bundle.
            bool accepted = Steam_UGC()->SetItemContent(update, path);
            g_pLogConsole->Output("SetItemContent result=%d\n", int(accepted));
            value = accepted ? 1 : 0;
        }
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCSetItemPreview(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        UGCUpdateHandle_t update = UGCUpdateHandle_t(ZyGetInt64(args, 0));
        const char* name = ZyGetString(args, 1);
        char path[LOADSAVE_PATH_SIZE];
        value = 0;
        // Same flow as the content setter, but the preview must be a single file, hence
        // UGC_FindFile.
        if (!UGC_FindFile(name, path, sizeof path)) {
            g_pLogConsole->Output("ERROR:failed to find preview file %s\n", name);
        } else {
            g_pLogConsole->Output("found preview file: %s\n", path);
            bool accepted = Steam_UGC()->SetItemPreview(update, path);
            g_pLogConsole->Output("SetItemPreview result=%d\n", int(accepted));
            value = accepted ? 1 : 0;
        }
    }
    SteamResult_Real(result, value);
}

static void UGC_FillProgress(UGCUpdateHandle_t update, int32_t map)
{
    uint64_t processed = 0, total = 0;
    // Both counters start at 0, so they have a defined value even if the call does not write them.
    int32_t status = Steam_UGC()->GetItemUpdateProgress(update, &processed, &total);
    // A negative map id means there is nowhere to put the values; the builtin still answers 1.
    if (map < 0)
        return;
    // Guards the name table at both ends. The six names cover statuses 0 to 5, so 6 gives
    // "unknown" while status_code still carries the raw 6.
    bool named = status >= 0 && status < int32_t(sizeof kUpdateStatusNames / sizeof *kUpdateStatusNames);
    // Emptied first, so a script can poll with the same map and find only the latest values.
    DsMap_Clear(map);
    DsMap_AddReal(map, "status_code", status);
    DsMap_AddString(map, "status_string", named ? kUpdateStatusNames[status] : "unknown");
    DsMap_AddReal(map, "bytes_processed", double(processed));
    DsMap_AddReal(map, "bytes_total", double(total));
}

void F_SteamUGCGetItemUpdateProgress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasUGC()) {
        UGCUpdateHandle_t update = UGCUpdateHandle_t(ZyGetInt64(args, 0));
        UGC_FillProgress(update, ZyGetInt32(args, 1));
        // Says only that the progress was asked for; the state of the update itself is in
        // status_code.
        value = 1;
    }
    SteamResult_Real(result, value);
}

void F_SteamUGCCreateQueryUser(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int64_t query = -1;
    if (Steam_HasUGC()) {
        int32_t listType = ZyGetInt32(args, 0);
        int32_t matchingType = ZyGetInt32(args, 1);
        int32_t sortOrder = ZyGetInt32(args, 2);
        uint32_t page = ZyGetUint32(args, 3);
        // The cast keeps the low 32 bits of the 64-bit Steam ID, which are the account number that
        // the request expects.
        uint32_t account = uint32_t(Steam_User()->GetSteamID());
        // Creator app 0 with the running app as consumer; the Ex form lets the script choose both.
        query = int64_t(Steam_UGC()->CreateQueryUserUGCRequest(account, listType, matchingType, sortOrder, 0,
                                                               Steam_Utils()->GetAppID(), page));
    }
    SteamResult_Int64(result, query);
}

void F_SteamUGCCreateQueryUserEx(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int64_t query = -1;
    if (Steam_HasUGC()) {
        int32_t listType = ZyGetInt32(args, 0);
        int32_t matchingType = ZyGetInt32(args, 1);
        int32_t sortOrder = ZyGetInt32(args, 2);
        uint32_t page = ZyGetUint32(args, 3);
        // Here the script names the account, as the 32-bit account number and not as a full Steam
        // ID.
        uint32_t account = ZyGetUint32(args, 4);
        AppId_t creator = AppId_t(ZyGetUint32(args, 5));
        AppId_t consumer = AppId_t(ZyGetUint32(args, 6));
        // The interface takes the creator app before the consumer app, the order of arguments 5
        // and 6.
        query = int64_t(Steam_UGC()->CreateQueryUserUGCRequest(account, listType, matchingType, sortOrder, creator,
                                                               consumer, page));
    }
    SteamResult_Int64(result, query);
}

void F_SteamUGCCreateQueryAll(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int64_t query = -1;
    if (Steam_HasUGC()) {
        int32_t queryType = ZyGetInt32(args, 0);
        int32_t matchingType = ZyGetInt32(args, 1);
        uint32_t page = ZyGetUint32(args, 2);
        // Needs no account, since this query is not tied to one user's list.
        query = int64_t(Steam_UGC()->CreateQueryAllUGCRequest(queryType, matchingType, 0, Steam_Utils()->GetAppID(), page));
    }
    SteamResult_Int64(result, query);
}

void F_SteamUGCCreateQueryAllEx(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int64_t query = -1;
    if (Steam_HasUGC()) {
        int32_t queryType = ZyGetInt32(args, 0);
        int32_t matchingType = ZyGetInt32(args, 1);
        uint32_t page = ZyGetUint32(args, 2);
        // The app ids follow directly after the page here, at 3 and 4, because there is no sort
        // order or account argument.
        AppId_t creator = AppId_t(ZyGetUint32(args, 3));
        AppId_t consumer = AppId_t(ZyGetUint32(args, 4));
        query = int64_t(Steam_UGC()->CreateQueryAllUGCRequest(queryType, matchingType, creator, consumer, page));
    }
    SteamResult_Int64(result, query);
}

// The query setters: a handle, then one text, flag or number.
static UGCQueryHandle_t UGC_Query(RValue* args) { return UGCQueryHandle_t(ZyGetInt64(args, 0)); }
// Any nonzero number counts as true, negative ones included.
static bool UGC_Flag(RValue* args) { return ZyGetInt32(args, 1) != 0; }

// The call is pasted in as an expression and evaluated only after the interface check, so neither
// Steam_UGC() nor the argument readers in it run without Steam. It relies on the parameter name
// args, which the expansion supplies.
#define UGC_QUERY_SETTER(builtin, call)                                              \
    void builtin(RValue& result, CInstance*, CInstance*, int, RValue* args)          \
    {                                                                                \
        double value = -1;                                                           \
        if (Steam_HasUGC())                                                          \
            value = (call) ? 1 : 0;                                                  \
        SteamResult_Real(result, value);                                             \
    }

// Each line pairs a builtin with its interface call; the reader used for argument 1 must match the
// type that call takes.
UGC_QUERY_SETTER(F_SteamUGCQuerySetCloudFilenameFilter,
                 Steam_UGC()->SetCloudFileNameFilter(UGC_Query(args), ZyGetString(args, 1)))
UGC_QUERY_SETTER(F_SteamUGCQuerySetMatchAnyTag, Steam_UGC()->SetMatchAnyTag(UGC_Query(args), UGC_Flag(args)))
UGC_QUERY_SETTER(F_SteamUGCQuerySetSearchText, Steam_UGC()->SetSearchText(UGC_Query(args), ZyGetString(args, 1)))
UGC_QUERY_SETTER(F_SteamUGCQuerySetRankedByTrendDays,
                 Steam_UGC()->SetRankedByTrendDays(UGC_Query(args), ZyGetUint32(args, 1)))
UGC_QUERY_SETTER(F_SteamUGCQueryAddRequiredTag, Steam_UGC()->AddRequiredTag(UGC_Query(args), ZyGetString(args, 1)))
UGC_QUERY_SETTER(F_SteamUGCQueryAddExcludedTag, Steam_UGC()->AddExcludedTag(UGC_Query(args), ZyGetString(args, 1)))
UGC_QUERY_SETTER(F_SteamUGCQuerySetReturnLongDescription,
                 Steam_UGC()->SetReturnLongDescription(UGC_Query(args), UGC_Flag(args)))
UGC_QUERY_SETTER(F_SteamUGCQuerySetReturnTotalOnly, Steam_UGC()->SetReturnTotalOnly(UGC_Query(args), UGC_Flag(args)))
UGC_QUERY_SETTER(F_SteamUGCQuerySetAllowCachedResponse,
                 Steam_UGC()->SetAllowCachedResponse(UGC_Query(args), ZyGetUint32(args, 1)))
