// The tag manager: the tag-name map, the per-asset tag lists, and the "TAGS" chunk reader.
#include "runner/tag_manager.h"

#include <cstring>
#include <new>

#include "core/console.h"
#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "format/game_reader.h"
#include "runner/asset_lookup.h"

namespace {

using TagNameMap = CHashMap<const char*, TagId, CHashMapStringKey>;
using AssetTagMap = CHashMap<int32_t, AssetTagList*, CHashMapIntKey>;

constexpr int32_t TAGS_VERSION = 1;
constexpr int32_t TAG_MAP_CAPACITY = 128;
constexpr int32_t TAG_RESULT_START = 256;
// The largest index, 16777215; it fills the low 24 bits of an asset key and the kind takes the 8
// above.
constexpr uint32_t ASSET_INDEX_MASK = 0xFFFFFFu;

// A tag id is the pointer to its one shared text, so ids are compared as pointers. This works only
// for texts that came through the names map, which is why callers intern first.
struct TagManagerState {
    TagNameMap* names;    // tag text -> id
    AssetTagMap* assets;  // asset key -> its list
    char** madeTexts;     // the copies behind tags made at run time, freed with the maps
    int32_t madeCount;
    int32_t madeCapacity;
};

TagManagerState s_Tags;

// Built by placement new in a MemoryManager block, so the map must be ended with TagMap_Delete,
// not with delete.
template <typename Map>
Map* TagMap_New()
{
    void* block = MemoryManager::Alloc(sizeof(Map), __FILE__, __LINE__, true);
    return new (block) Map(TAG_MAP_CAPACITY);
}

template <typename Map>
void TagMap_Delete(Map* map)
{
    if (!map)
        return;
    map->~Map();
    MemoryManager::Free(map);
}

// The maps exist from the first load or the first tag added at run time.
void Tags_EnsureMaps()
{
    if (!s_Tags.names)
        s_Tags.names = TagMap_New<TagNameMap>();
    if (!s_Tags.assets)
        s_Tags.assets = TagMap_New<AssetTagMap>();
}

// A capacity of 0 gives a valid list with null ids; TagManager_AddAssetTags grows it later.
AssetTagList* TagList_New(int32_t capacity)
{
    auto* list = static_cast<AssetTagList*>(MemoryManager::Alloc(sizeof(AssetTagList), __FILE__, __LINE__, true));
    list->count = 0;
    list->capacity = capacity;
    list->ids = capacity > 0 ? static_cast<TagId*>(
                    MemoryManager::Alloc(sizeof(TagId) * size_t(capacity), __FILE__, __LINE__, true))
                             : nullptr;
    return list;
}

void TagList_Delete(AssetTagList* list)
{
    if (!list)
        return;
    MemoryManager::Free(list->ids);
    MemoryManager::Free(list);
}

AssetTagList* Tags_FindList(int32_t index, int32_t kind)
{
    uint32_t key;
    if (!s_Tags.assets || !TagManager_AssetKey(index, kind, &key))
        return nullptr;
    AssetTagMap::Element* e = s_Tags.assets->Find(static_cast<int32_t>(key));
    return e ? e->value : nullptr;
}

// Replaces any list already under the key.
void Tags_PutList(int32_t key, AssetTagList* list)
{
    if (AssetTagMap::Element* e = s_Tags.assets->Find(key)) {
        // The map was the owner of the old list, so it is freed here. When the chunk holds a key
        // twice, the later entry wins.
        TagList_Delete(e->value);
        e->value = list;
        return;
    }
    s_Tags.assets->Insert(key, list);
}

// Compares pointers, so id must be interned; an equal text at another address does not match.
bool TagList_Holds(const AssetTagList* list, TagId id)
{
    for (int32_t i = 0; i < list->count; i++)
        if (list->ids[i] == id)
            return true;
    return false;
}

// The caller must have made the maps and checked that the text is not among the names yet.
TagId Tags_MakeTag(const char* text)
{
    if (s_Tags.madeCount == s_Tags.madeCapacity) {
        // Room grows 16, 32, 64 and so on; only the pointer array moves, so ids already given out
        // stay valid.
        int32_t capacity = s_Tags.madeCapacity ? s_Tags.madeCapacity * 2 : 16;
        s_Tags.madeTexts = static_cast<char**>(MemoryManager::ReAlloc(
            s_Tags.madeTexts, sizeof(char*) * size_t(capacity), __FILE__, __LINE__));
        s_Tags.madeCapacity = capacity;
    }
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    s_Tags.madeTexts[s_Tags.madeCount++] = copy;
    // The copy serves as both key and id, so neither depends on the caller's text, which may go
    // away with the script value.
    s_Tags.names->Insert(copy, copy);
    return copy;
}

// A growing result array of 256 entries at first, doubling when full.
template <typename T>
void TagResult_Append(T** items, int32_t* count, int32_t* capacity, T value)
{
    if (*count == *capacity) {
        *capacity = *capacity ? *capacity * 2 : TAG_RESULT_START;
        *items = static_cast<T*>(MemoryManager::ReAlloc(*items, sizeof(T) * size_t(*capacity), __FILE__, __LINE__));
    }
    (*items)[(*count)++] = value;
}

bool TagList_HoldsAny(const AssetTagList* list, const TagId* ids, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (TagList_Holds(list, ids[i]))
            return true;
    return false;
}

// The tag list of the chunk: every text under itself; a text met twice keeps its first id.
bool TagsChunk_ReadNames(GameReader* r, uint32_t* tagCount)
{
    // The chunk has its version at 0, the tag count at 4, then one text offset of 4 bytes per tag
    // from 8.
    if (!GameReader_ChunkU32(r, 4, tagCount) || !GameReader_CountFits(r, *tagCount, 8, 4))
        return false;
    for (uint32_t i = 0; i < *tagCount; i++) {
        const char* text;
        if (!GameReader_ChunkText(r, 8 + 4 * int64_t(i), &text))
            return false;
        if (text && !s_Tags.names->Find(text))
            s_Tags.names->Insert(text, text);
    }
    return true;
}

// One asset entry {key, count C, C text offsets} at a file offset. An offset of 0 names no tag and is
// left out; a text of the tag list is stored under that tag's id.
bool TagsChunk_ReadEntry(GameReader* r, int64_t at)
{
    int32_t key;
    uint32_t count;
    // The whole offset table is checked before anything is allocated, with its size in 64 bits so
    // that count * 4 cannot wrap.
    if (!GameReader_I32(r, at, &key) || !GameReader_U32(r, at + 4, &count)
        || !GameReader_Check(r, at + 8, int64_t(count) * 4))
        return false;
    AssetTagList* list = TagList_New(static_cast<int32_t>(count));
    for (uint32_t j = 0; j < count; j++) {
        uint32_t offset;
        const char* text;
        if (!GameReader_U32(r, at + 8 + 4 * int64_t(j), &offset) || !GameReader_Text(r, offset, &text)) {
            // The list is not in the map yet, so nothing else would free it.
            TagList_Delete(list);
            return false;
        }
        if (!text)
            continue;
        TagNameMap::Element* known = s_Tags.names->Find(text);
        list->ids[list->count++] = known ? known->value : text;
    }
    Tags_PutList(key, list);
    return true;
}

} // namespace

// For example, kind 5 and index 3 give 0x05000003. An index of -1, as from a failed name lookup,
// is refused and key is left unwritten.
bool TagManager_AssetKey(int32_t index, int32_t kind, uint32_t* key)
{
    if (index < 0 || uint32_t(index) > ASSET_INDEX_MASK || kind < 0 || kind > 255)
        return false;
    *key = uint32_t(kind) << 24 | uint32_t(index);
    return true;
}

bool TagManager_Load(GameReader* r)
{
    // Drops the old tags first, so a reload does not mix two sets; list pointers handed out
    // earlier become invalid.
    TagManager_Free();
    Tags_EnsureMaps();
    uint32_t version;
    if (!GameReader_ChunkU32(r, 0, &version))
        return false;
    if (version != uint32_t(TAGS_VERSION)) {
        g_pLogConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", static_cast<int32_t>(version), TAGS_VERSION);
        return false;
    }
    uint32_t tagCount, entryCount;
    if (!TagsChunk_ReadNames(r, &tagCount))
        return false;
    // The entry table follows the tag offsets: with 3 tags its count is at 8 + 4 * 3 = 20 and its
    // first offset at 24.
    int64_t entries = 8 + 4 * int64_t(tagCount);
    if (!GameReader_ChunkU32(r, entries, &entryCount) || !GameReader_CountFits(r, entryCount, entries + 4, 4))
        return false;
    for (uint32_t i = 0; i < entryCount; i++) {
        uint32_t at;
        if (!GameReader_ChunkU32(r, entries + 4 + 4 * int64_t(i), &at))
            return false;
        if (at != 0 && !TagsChunk_ReadEntry(r, at))
            return false;
    }
    return true;
}

// Rewrites texts in place: known tags are replaced by their ids and packed to the front, and only
// the returned count of entries is meaningful. With "a" and "b" known, {"a", "x", "b"} becomes the
// ids of "a" and "b" and answers 2; with create, "x" is made a tag too and the answer is 3.
int32_t TagManager_InternTags(const char** texts, int32_t count, bool create)
{
    if (!texts || count <= 0)
        return 0;
    if (create)
        Tags_EnsureMaps();
    if (!s_Tags.names)
        return 0;
    // written never passes i, so no text is overwritten before it has been read.
    int32_t written = 0;
    for (int32_t i = 0; i < count; i++) {
        const char* text = texts[i];
        if (!text)
            continue;
        TagNameMap::Element* known = s_Tags.names->Find(text);
        if (known)
            texts[written++] = known->value;
        else if (create && text[0] != '\0')
            texts[written++] = Tags_MakeTag(text);
    }
    return written;
}

int32_t* TagManager_GetAssetIds(const char** texts, int32_t count, int32_t kind, int32_t* resultCount)
{
    *resultCount = 0;
    int32_t known = TagManager_InternTags(texts, count, false);
    if (known == 0 || !s_Tags.assets)
        return nullptr;
    int32_t* result = nullptr;
    int32_t capacity = 0;
    // Walks the raw slots, where a hash of 0 marks an empty one, so the ids come in map order.
    for (int32_t i = 0; i < s_Tags.assets->m_capacity; i++) {
        const AssetTagMap::Element& e = s_Tags.assets->m_entries[i];
        if (e.hash == 0)
            continue;
        // The stored key is signed; back in unsigned form the shift yields a kind of 0 to 255 even
        // when the top bit is set.
        uint32_t key = static_cast<uint32_t>(e.key);
        if (kind != -1 && int64_t(key >> 24) != int64_t(kind))
            continue;
        if (TagList_HoldsAny(e.value, texts, known))
            TagResult_Append(&result, resultCount, &capacity, static_cast<int32_t>(key & ASSET_INDEX_MASK));
    }
    return result;
}

const char** TagManager_GetAssetNames(const char** texts, int32_t count, int32_t* resultCount)
{
    *resultCount = 0;
    int32_t known = TagManager_InternTags(texts, count, false);
    if (known == 0 || !s_Tags.assets)
        return nullptr;
    const char** result = nullptr;
    int32_t capacity = 0;
    for (int32_t i = 0; i < s_Tags.assets->m_capacity; i++) {
        const AssetTagMap::Element& e = s_Tags.assets->m_entries[i];
        if (e.hash == 0 || !TagList_HoldsAny(e.value, texts, known))
            continue;
        uint32_t key = static_cast<uint32_t>(e.key);
        const char* name = Asset_GetName(static_cast<int32_t>(key & ASSET_INDEX_MASK), static_cast<int32_t>(key >> 24));
        if (name)
            TagResult_Append(&result, resultCount, &capacity, name);
    }
    return result;
}

const AssetTagList* TagManager_GetAssetTags(int32_t index, int32_t kind)
{
    return Tags_FindList(index, kind);
}

bool TagManager_AssetHasTags(int32_t index, int32_t kind, const char** texts, int32_t count, bool all)
{
    const AssetTagList* list = Tags_FindList(index, kind);
    if (!list)
        return false;
    int32_t known = TagManager_InternTags(texts, count, false);
    // With no known tag to test, the answer is the value of all, also for an asset whose list is
    // empty; that is why this comes before the count check.
    if (known == 0)
        return all;
    if (list->count == 0)
        return false;
    // With all set, the loop stops at the first tag missing, otherwise at the first one held.
    // Running to the end means none was missing or none was held, so all is the answer in both
    // cases.
    for (int32_t i = 0; i < known; i++) {
        bool held = TagList_Holds(list, texts[i]);
        if (all && !held)
            return false;
        if (!all && held)
            return true;
    }
    return all;
}

// Does not grow the list: ids beyond its capacity are dropped, so room must be reserved first.
// Null ids and ids already held are skipped, repeats within ids too.
bool TagManager_AddTagIds(AssetTagList* list, const TagId* ids, int32_t count)
{
    bool added = false;
    for (int32_t i = 0; i < count; i++) {
        if (!ids[i] || TagList_Holds(list, ids[i]) || list->count >= list->capacity)
            continue;
        list->ids[list->count++] = ids[i];
        added = true;
    }
    return added;
}

bool TagManager_AddAssetTags(int32_t index, int32_t kind, const char** texts, int32_t count)
{
    uint32_t key;
    if (!TagManager_AssetKey(index, kind, &key))
        return false;
    Tags_EnsureMaps();
    AssetTagList* list = Tags_FindList(index, kind);
    if (!list) {
        list = TagList_New(0);
        s_Tags.assets->Insert(static_cast<int32_t>(key), list);
    }
    int32_t known = TagManager_InternTags(texts, count, true);
    // Reserves for the case that every tag is new: 3 held and 2 given make room for 5, though
    // fewer may be used.
    if (list->capacity < list->count + known) {
        int32_t capacity = list->count + known;
        auto* ids = static_cast<TagId*>(MemoryManager::Alloc(sizeof(TagId) * size_t(capacity), __FILE__, __LINE__, true));
        if (list->count > 0)
            std::memcpy(ids, list->ids, sizeof(TagId) * size_t(list->count));
        MemoryManager::Free(list->ids);
        list->ids = ids;
        list->capacity = capacity;
    }
    return TagManager_AddTagIds(list, texts, known);
}

bool TagManager_RemoveAssetTags(int32_t index, int32_t kind, const char** texts, int32_t count)
{
    AssetTagList* list = Tags_FindList(index, kind);
    if (!list)
        return false;
    int32_t known = TagManager_InternTags(texts, count, false);
    bool removed = false;
    for (int32_t i = 0; i < known; i++) {
        for (int32_t j = 0; j < list->count; j++) {
            if (list->ids[j] != texts[i])
                continue;
            // The last tag fills the gap, so order is not kept: removing b from {a, b, c, d}
            // leaves {a, d, c}.
            list->ids[j] = list->ids[--list->count];
            removed = true;
            break;
        }
    }
    return removed;
}

bool TagManager_ClearAssetTags(int32_t index, int32_t kind)
{
    AssetTagList* list = Tags_FindList(index, kind);
    if (!list)
        return false;
    // Only the count is reset; the list and its array stay for reuse, so a later clear still finds
    // them.
    list->count = 0;
    return true;
}

// out must hold TAGMANAGER_JOIN_SIZE bytes. A null list gives an empty text, and {a, b} gives
// "a,b".
void TagManager_JoinTags(const AssetTagList* list, char* out)
{
    size_t used = 0;
    const size_t limit = TAGMANAGER_JOIN_SIZE - 1;
    out[0] = '\0';
    for (int32_t i = 0; list && i < list->count && used < limit; i++) {
        const char* parts[2] = {i > 0 ? "," : "", list->ids[i] ? list->ids[i] : ""};
        for (const char* part : parts) {
            size_t length = std::strlen(part);
            // A part that does not fit is cut to the room left, which also ends the outer loop.
            if (length > limit - used)
                length = limit - used;
            std::memcpy(out + used, part, length);
            used += length;
        }
    }
    out[used] = '\0';
}

void TagManager_Dump()
{
    g_pLogConsole->Output("--- all tag names ----\n");
    for (int32_t i = 0; s_Tags.names && i < s_Tags.names->m_capacity; i++) {
        const TagNameMap::Element& e = s_Tags.names->m_entries[i];
        // The id is a pointer, cut to its low 32 bits to suit %x.
        if (e.hash != 0)
            g_pLogConsole->Output("%x: %s\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.value)), e.value);
    }
    g_pLogConsole->Output("--- all asset tags ----\n");
    char joined[TAGMANAGER_JOIN_SIZE];
    for (int32_t i = 0; s_Tags.assets && i < s_Tags.assets->m_capacity; i++) {
        const AssetTagMap::Element& e = s_Tags.assets->m_entries[i];
        if (e.hash == 0)
            continue;
        TagManager_JoinTags(e.value, joined);
        g_pLogConsole->Output("%x:%s\n", static_cast<uint32_t>(e.key), joined);
    }
}

// The lists go first, as they are reached through the asset map; the made copies go after the
// names map, whose keys point at them.
void TagManager_Free()
{
    if (s_Tags.assets) {
        for (int32_t i = 0; i < s_Tags.assets->m_capacity; i++)
            if (s_Tags.assets->m_entries[i].hash != 0)
                TagList_Delete(s_Tags.assets->m_entries[i].value);
    }
    TagMap_Delete(s_Tags.assets);
    TagMap_Delete(s_Tags.names);
    for (int32_t i = 0; i < s_Tags.madeCount; i++)
        MemoryManager::Free(s_Tags.madeTexts[i]);
    MemoryManager::Free(s_Tags.madeTexts);
    // Null pointers and zero counts let a second call or the next load start from nothing.
    s_Tags = TagManagerState{};
}
