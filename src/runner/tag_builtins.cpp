// The tag builtins over the tag manager.
#include "runner/tag_builtins.h"

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "runner/asset_lookup.h"
#include "runner/tag_manager.h"
#include "script/runtime_error.h"

namespace {

// Text pointers into the argument values, freed when the builtin ends.
struct TagList {
    // The block is owned here, but the strings still belong to the arguments. The tag manager
    // overwrites the entries in place with its own ids, so they must not be read as the argument
    // texts after a call.
    const char** texts = nullptr;
    // May be lower than the array length, because elements that are not strings are skipped.
    int32_t count = 0;
    TagList() = default;
    // A copy would make two destructors free the same block.
    TagList(const TagList&) = delete;
    TagList& operator=(const TagList&) = delete;
    ~TagList() { MemoryManager::Free(texts); }
};

// A null string and a null text both become "", so the lists hold no null pointer.
const char* Tag_Text(const RValue* v)
{
    return v->str && v->str->text ? v->str->text : "";
}

// A string gives a list of one; an array its string elements in order. Anything else prints its line
// (position counted from 1) and answers false.
bool Tag_ReadList(RValue* args, int position, const char* builtin, TagList* list)
{
    const RValue* v = &args[position];
    uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_STRING) {
        list->texts = static_cast<const char**>(MemoryManager::Alloc(sizeof(const char*), __FILE__, __LINE__, false));
        list->texts[0] = Tag_Text(v);
        list->count = 1;
        return true;
    }
    if (kind != VALUE_ARRAY) {
        g_pLogConsole->Output("%s: parameter %d should be string or array of strings\n", builtin, position + 1);
        return false;
    }
    RefDynamicArrayOfRValue* array = v->arr;
    // A null array, or one with a length but no items, is refused; length 0 without items goes on
    // as an empty list.
    if (!array || (array->m_length > 0 && !array->m_items)) {
        g_pLogConsole->Output("%s: array parameter %d invalid\n", builtin, position + 1);
        return false;
    }
    // An empty array is a success that leaves texts null and count 0, which the tag manager takes
    // as no tags.
    int32_t length = RefDynamicArrayOfRValue::Length(array);
    if (length <= 0)
        return true;
    list->texts = static_cast<const char**>(
        MemoryManager::Alloc(sizeof(const char*) * size_t(length), __FILE__, __LINE__, false));
    // Strings are packed without gaps: ["a", 5, "b"] gives the texts "a" and "b" and a count of 2,
    // with no message for the number.
    for (int32_t i = 0; i < length; i++) {
        const RValue* element = RefDynamicArrayOfRValue::ElementAt(array, i);
        if (RValue_Kind(element) == VALUE_STRING)
            list->texts[list->count++] = Tag_Text(element);
    }
    return true;
}

// The asset of args[0]: a name looked up (-1 and -1 when none has it), else an index with its kind in
// args[kindAt]; without that argument the message is raised and false answered.
bool Tag_ReadAsset(RValue* args, int argc, int kindAt, const char* missingKind, int32_t* index, int32_t* kind)
{
    // With a name, the kind comes from the lookup and a kind argument is not read. An unknown name
    // still answers true; its index of -1 is then refused by TagManager_AssetKey, so no list is
    // found or made.
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        *index = Asset_FindByName(Tag_Text(&args[0]), kind);
        return true;
    }
    // kindAt counts from 0, so a numeric asset needs kindAt + 1 arguments: for asset_add_tags
    // kindAt is 2 and argc must be 3.
    if (argc <= kindAt) {
        RaiseErrorText(missingKind);
        return false;
    }
    *index = ZyGetInt32(args, 0);
    *kind = ZyGetInt32(args, kindAt);
    return true;
}

// A new empty array as the result; the builtin fills it.
RefDynamicArrayOfRValue* Tag_NewArray(RValue& result)
{
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    array->m_owner = g_CurrentArrayOwner;
    // The old value has to be released before its fields are overwritten. The returned pointer is
    // for filling only, since the result now holds the array.
    RValue_Release(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    return array;
}

void Tag_FillNumbers(RefDynamicArrayOfRValue* array, const int32_t* numbers, int32_t count)
{
    // The manager hands back null with a count of 0, so the count is tested before the numbers are
    // touched.
    if (count <= 0 || !RefDynamicArrayOfRValue::Grow(array, count))
        return;
    for (int32_t i = 0; i < count; i++)
        array->m_items[i].real = numbers[i];
}

void Tag_FillTexts(RefDynamicArrayOfRValue* array, const char* const* texts, int32_t count)
{
    if (count <= 0 || !RefDynamicArrayOfRValue::Grow(array, count))
        return;
    for (int32_t i = 0; i < count; i++)
        RValue_InitString(&array->m_items[i], texts[i]);
}

using TagListOperation = bool (*)(int32_t index, int32_t kind, const TagList& tags);

// The shape of asset_add_tags and its three neighbours: (name, tags) or (index, tags, kind), 0 or 1.
void Tag_AssetListBuiltin(RValue& result, int argc, RValue* args, const char* builtin, const char* wrongCount,
    const char* missingKind, TagListOperation operation)
{
    // Set first, so that each early return below answers 0.
    BuiltinResult_Real(result, 0);
    if (argc != 2 && argc != 3) {
        RaiseErrorText(wrongCount);
        return;
    }
    int32_t index, kind;
    TagList tags;
    // The asset is read before the tags, so a missing kind is raised without any message about the
    // tag list. The tags sit at position 1 in both forms.
    if (!Tag_ReadAsset(args, argc, 2, missingKind, &index, &kind) || !Tag_ReadList(args, 1, builtin, &tags))
        return;
    BuiltinResult_Real(result, operation(index, kind, tags) ? 1 : 0);
}

} // namespace

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Made before the checks, so a failed call still answers an empty array.
    RefDynamicArrayOfRValue* array = Tag_NewArray(result);
    if (argc != 2) {
        RaiseErrorText("tag_get_asset_ids() - wrong number of arguments");
        return;
    }
    TagList tags;
    if (!Tag_ReadList(args, 0, "tag_get_asset_ids", &tags))
        return;
    int32_t count = 0;
    // A kind of -1 matches every kind. The returned block belongs to the caller.
    int32_t* ids = TagManager_GetAssetIds(tags.texts, tags.count, ZyGetInt32(args, 1), &count);
    Tag_FillNumbers(array, ids, count);
    MemoryManager::Free(ids);
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RefDynamicArrayOfRValue* array = Tag_NewArray(result);
    if (argc != 1) {
        RaiseErrorText("tag_get_assets() - wrong number of arguments");
        return;
    }
    TagList tags;
    if (!Tag_ReadList(args, 0, "tag_get_assets", &tags))
        return;
    int32_t count = 0;
    const char** names = TagManager_GetAssetNames(tags.texts, tags.count, &count);
    Tag_FillTexts(array, names, count);
    // Frees only the block of pointers; the names came from Asset_GetName and are not released
    // here.
    MemoryManager::Free(names);
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RefDynamicArrayOfRValue* array = Tag_NewArray(result);
    if (argc != 1 && argc != 2) {
        RaiseErrorText("asset_get_tags() - wrong number of arguments");
        return;
    }
    int32_t index, kind;
    if (!Tag_ReadAsset(args, argc, 1, "asset_get_tags() - asset type argument is required", &index, &kind))
        return;
    // The list stays the manager's and must not be freed. Its ids are themselves text pointers, so
    // they can fill the array directly; without a list it stays empty.
    if (const AssetTagList* list = TagManager_GetAssetTags(index, kind))
        Tag_FillTexts(array, list->ids, list->count);
}

void F_AssetAddTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Tag_AssetListBuiltin(result, argc, args, "asset_add_tags", "asset_add_tags() - wrong number of arguments",
        "asset_add_tags() - asset type argument is required", [](int32_t index, int32_t kind, const TagList& tags) {
            // Answers 1 when at least one tag was new to the asset.
            return TagManager_AddAssetTags(index, kind, tags.texts, tags.count);
        });
}

void F_AssetRemoveTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Tag_AssetListBuiltin(result, argc, args, "asset_remove_tags", "asset_remove_tags() - wrong number of arguments",
        "asset_remove_tags() - asset type argument is required", [](int32_t index, int32_t kind, const TagList& tags) {
            return TagManager_RemoveAssetTags(index, kind, tags.texts, tags.count);
        });
}

// Its messages name it "asset_has_tag()", as games have always seen them.
void F_AssetHasTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Tag_AssetListBuiltin(result, argc, args, "asset_has_tags", "asset_has_tag() - wrong number of arguments",
        "asset_has_tag() - asset type argument is required", [](int32_t index, int32_t kind, const TagList& tags) {
            return TagManager_AssetHasTags(index, kind, tags.texts, tags.count, true);
        });
}

void F_AssetHasAnyTag(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Tag_AssetListBuiltin(result, argc, args, "asset_has_any_tag", "asset_has_any_tag() - wrong number of arguments",
        "asset_has_any_tag() - asset type argument is required", [](int32_t index, int32_t kind, const TagList& tags) {
            return TagManager_AssetHasTags(index, kind, tags.texts, tags.count, false);
        });
}

void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BuiltinResult_Real(result, 0);
    if (argc != 1 && argc != 2) {
        RaiseErrorText("asset_clear_tags() - wrong number of arguments");
        return;
    }
    int32_t index, kind;
    if (!Tag_ReadAsset(args, argc, 1, "asset_clear_tags() - asset type argument is required", &index, &kind))
        return;
    // 1 means that the asset has a list, even one already empty, so clearing twice answers 1 both
    // times.
    BuiltinResult_Real(result, TagManager_ClearAssetTags(index, kind) ? 1 : 0);
}
