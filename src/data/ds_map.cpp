// CDS_Map: hashing, lookup, adding, setting, deleting, walking, clearing and copying map entries.
#include "data/ds_map.h"

#include <cstring>

#include "core/digest.h"
#include "core/memory_manager.h"
#include "data/ds_nested.h"
#include "core/rvalue.h"
#include "script/runtime_error.h"

// Stores key and value pairs in nodes that belong to two structures at once: doubly linked
// buckets, which fix the walk order, and an open-addressed index by full 32-bit hash, which serves
// lookups. A key is hashed, the index gives the chain of nodes with that hash, and key comparison
// picks the match. NewEntry links a node into both structures and Unlink takes it out of both; a
// node left in only one would break walking or finding. The bucket count is fixed at construction,
// while the index doubles as distinct hashes arrive. Node memory comes from chunks and a free
// list, and entries are released before it is reused or freed.
uint32_t DsMap_HashKey(const RValue* key)
{
    switch (RValue_Kind(key)) {
    case VALUE_REAL:
        if (key->real == 0.0) { // -0.0 equals 0.0, so both find one entry
            double zero = 0.0;
            return CRC32_Buffer(&zero, 8);
        }
        // The exact bits are hashed, so two reals that are equal only within g_DsPrecision
        // normally get different hashes. Find then misses where the direct walk of FindNodeDirect
        // can match.
        return CRC32_Buffer(&key->v64, 8);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        // These kinds are hashed by their raw 8-byte payload, not by any contents it may refer to.
        return CRC32_Buffer(&key->v64, 8);
    case VALUE_STRING:
        return key->str && key->str->text ? CRC32_String(key->str->text) : 0xFFFFFFFFu;
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    // Other kinds are hashed as reals, so a key that converts to 1.0 is looked up in the same
    // chain as the real key 1.0.
    default: {
        double real = RValue_ToReal(key);
        // Looks idle, but it turns -0.0 into 0.0, whose bits differ.
        if (real == 0.0)
            real = 0.0;
        return CRC32_Buffer(&real, 8);
    }
    }
}

// ---- The lookup index by full hash ----

static uint32_t DsIndex_Home(uint32_t hash, uint32_t mask)
{
    // Mixes the high bits into the low ones, since the mask keeps only the low ones. The
    // multiplication is meant to wrap at 32 bits.
    hash ^= hash >> 16;
    hash *= 0x7FEB352Du;
    hash ^= hash >> 15;
    return hash & mask;
}

static DsMapHashCell* DsIndex_Find(const DsMapHashTable* t, uint32_t hash)
{
    if (!t->index)
        return nullptr;
    // Linear probing, wrapping at the end of the array. DsIndex_Add keeps at least half of the
    // cells empty, so the loop meets an empty cell and stops. Emptiness is a null first, not a
    // zero hash, because 0 is a valid hash.
    for (uint32_t i = DsIndex_Home(hash, t->indexMask);; i = (i + 1) & t->indexMask) {
        DsMapHashCell* cell = &t->index[i];
        if (!cell->first)
            return nullptr;
        if (cell->hash == hash)
            return cell;
    }
}

// Gives either the cell that already holds this hash or the empty cell where it belongs; the
// caller tells them apart by first.
static DsMapHashCell* DsIndex_Slot(DsMapHashCell* cells, uint32_t mask, uint32_t hash)
{
    uint32_t i = DsIndex_Home(hash, mask);
    while (cells[i].first && cells[i].hash != hash)
        i = (i + 1) & mask;
    return &cells[i];
}

static void DsIndex_Grow(DsMapHashTable* t)
{
    // The size stays a power of two, 16, 32, 64 and so on, which the masking in every probe
    // depends on.
    uint32_t size = t->index ? (t->indexMask + 1) * 2 : 16;
    DsMapHashCell* cells = static_cast<DsMapHashCell*>(
        MemoryManager::Alloc(sizeof(DsMapHashCell) * size, __FILE__, __LINE__, true));
    if (t->index) {
        for (uint32_t i = 0; i <= t->indexMask; ++i) {
            // Copying the cell carries its whole chain along, as the nodes themselves do not move.
            if (t->index[i].first)
                *DsIndex_Slot(cells, size - 1, t->index[i].hash) = t->index[i];
        }
        MemoryManager::Free(t->index);
    }
    t->index = cells;
    t->indexMask = size - 1;
}

static void DsIndex_Add(DsMapHashTable* t, DsMapNode* node)
{
    // Keeps the index at most half full. With 16 cells the eighth hash still fits (8 * 2 = 16),
    // while an add with 8 in use gives 18 and grows to 32. The test comes before the slot search
    // because growing replaces the array.
    if (!t->index || (t->indexUsed + 1) * 2 > t->indexMask + 1)
        DsIndex_Grow(t);
    DsMapHashCell* cell = DsIndex_Slot(t->index, t->indexMask, node->hash);
    node->hashNext = nullptr;
    if (!cell->first) {
        cell->hash = node->hash;
        cell->first = node;
        ++t->indexUsed;
        return;
    }
    // Joining at the tail means that, of two entries with equal keys, the one added first is found
    // first.
    DsMapNode* last = cell->first;
    while (last->hashNext)
        last = last->hashNext;
    last->hashNext = node;
}

static void DsIndex_Remove(DsMapHashTable* t, DsMapNode* node)
{
    // The node must be in the index: neither the cell nor the end of the chain is checked for
    // null.
    DsMapHashCell* cell = DsIndex_Find(t, node->hash);
    // Chains of one full 32-bit hash are almost always a single node.
    DsMapNode* previous = nullptr;
    for (DsMapNode* n = cell->first; n != node; n = n->hashNext)
        previous = n;
    if (previous)
        previous->hashNext = node->hashNext;
    else
        cell->first = node->hashNext;
    // Other nodes still share this hash, so the cell stays in use and no probe run changes.
    if (cell->first)
        return;
    // Backward-shift deletion keeps every probe run unbroken.
    uint32_t mask = t->indexMask;
    uint32_t hole = static_cast<uint32_t>(cell - t->index);
    for (uint32_t j = (hole + 1) & mask; t->index[j].first; j = (j + 1) & mask) {
        uint32_t home = DsIndex_Home(t->index[j].hash, mask);
        // A cell may fill the hole only if its home is not between the hole and its own place,
        // going round the end. With the hole at 3 and j at 5, home 2 moves but home 4 stays. With
        // the hole at 15 of 16 and j at 1, home 15 moves but home 0 stays.
        bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            t->index[hole] = t->index[j];
            hole = j;
        }
    }
    t->index[hole] = DsMapHashCell{};
    --t->indexUsed;
}

// ---- The map ----

CDS_Map::CDS_Map() : CDS_Container(DS_KIND_MAP)
{
    Init(DS_MAP_DEFAULT_BUCKETS);
}

CDS_Map::CDS_Map(int64_t bucketCount) : CDS_Container(DS_KIND_MAP)
{
    // Clamps to between 1 and DS_MAP_MAX_BUCKETS, so the mask is never negative.
    Init(bucketCount < 1 ? 1 : bucketCount > DS_MAP_MAX_BUCKETS ? DS_MAP_MAX_BUCKETS : bucketCount);
}

void CDS_Map::Init(int64_t bucketCount)
{
    // The index, chunk list, free list and counts are not set here but are read later as null or
    // zero, so the block has to start cleared.
    m_table = static_cast<DsMapHashTable*>(MemoryManager::Alloc(sizeof(DsMapHashTable), __FILE__, __LINE__, true));
    m_table->buckets = static_cast<DsMapBucket*>(
        MemoryManager::Alloc(sizeof(DsMapBucket) * static_cast<size_t>(bucketCount), __FILE__, __LINE__, true));
    // Masking a hash with this stays inside the array for any count, but only a power of two lets
    // every bucket be used.
    m_table->mask = static_cast<int32_t>(bucketCount - 1);
}

CDS_Map::~CDS_Map()
{
    // Clear walks the buckets and also frees the node chunks, so it must run first; the three
    // remaining blocks are freed here.
    Clear();
    MemoryManager::Free(m_table->index);
    MemoryManager::Free(m_table->buckets);
    MemoryManager::Free(m_table);
    m_table = nullptr;
}

// Equal numbers and equal texts are settled here, as the comparison would settle them; the rest go to it.
static bool DsMap_KeysEqual(const RValue* stored, const RValue* key)
{
    if (stored->kind == key->kind) {
        // Unequal reals fall through, because the comparison below may still accept them within
        // the precision.
        if (key->kind == VALUE_REAL && stored->real == key->real)
            return true;
        // For two strings with text the answer is final either way, unlike for reals.
        if (key->kind == VALUE_STRING && stored->str && key->str && stored->str->text && key->str->text)
            return stored->str == key->str || std::strcmp(stored->str->text, key->str->text) == 0;
    }
    return RValue_Compare(stored, key, false, g_DsPrecision) == 0;
}

DsMapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash)
{
    DsMapHashCell* cell = DsIndex_Find(m_table, hash);
    for (DsMapNode* node = cell ? cell->first : nullptr; node; node = node->hashNext) {
        if (DsMap_KeysEqual(&DsMapNode_Entry(node)->key, key))
            return node;
    }
    return nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue* key)
{
    DsMapNode* node = FindNode(key, DsMap_HashKey(key));
    return node ? DsMapNode_Entry(node) : nullptr;
}

// ---- The map's own nodes ----

constexpr size_t DS_MAP_NODE_BYTES = sizeof(DsMapNode) + sizeof(DsMapEntry);
static_assert(DS_MAP_NODE_BYTES == 64 && sizeof(DsMapChunk) == 64, "a node and a chunk header fill one line each");
// Chunks of 128 bytes doubling to 64 KiB, so a small map stays small. A chunk's nodes start on a
// 64-byte line (the pools align their elements to their size; bigger chunks ask for it), so a node
// is one line.
constexpr uint32_t DS_MAP_FIRST_CHUNK_NODES = 1;
constexpr uint32_t DS_MAP_LAST_CHUNK_NODES = 1023;
// Chunks of 1, 3 and 7 nodes take 128, 256 and 512 bytes and come from the plain allocator; from
// 15 nodes (1024 bytes) the aligned one is used.
constexpr size_t DS_MAP_POOLED_CHUNK_BYTES = 512;

static DsMapNode* DsChunk_Node(DsMapChunk* chunk, uint32_t i)
{
    return reinterpret_cast<DsMapNode*>(reinterpret_cast<uint8_t*>(chunk + 1) + DS_MAP_NODE_BYTES * i);
}

// The node comes back with unset or stale contents. NewEntry sets its hash and bucket links, and
// DsIndex_Add sets hashNext.
static DsMapNode* DsNodes_Take(DsMapHashTable* t)
{
    if (DsMapNode* node = t->freeNodes) {
        t->freeNodes = node->next;
        return node;
    }
    // chunkUsed describes only the newest chunk. A new one starts only when that is full, so older
    // chunks have no unused tail to track.
    if (!t->chunks || t->chunkUsed == t->chunks->capacity) {
        // Doubling plus one gives 1, 3, 7 up to 1023 nodes; with the 64-byte header each chunk is
        // then a power of two in bytes.
        uint32_t capacity = !t->chunks ? DS_MAP_FIRST_CHUNK_NODES
                            : t->chunks->capacity < DS_MAP_LAST_CHUNK_NODES ? t->chunks->capacity * 2 + 1
                                                                            : DS_MAP_LAST_CHUNK_NODES;
        size_t bytes = sizeof(DsMapChunk) + DS_MAP_NODE_BYTES * capacity;
        auto* chunk = static_cast<DsMapChunk*>(
            bytes <= DS_MAP_POOLED_CHUNK_BYTES ? MemoryManager::Alloc(bytes, __FILE__, __LINE__, false)
                                               : MemoryManager::AllocAligned(bytes, 64, __FILE__, __LINE__, false));
        chunk->next = t->chunks;
        chunk->capacity = capacity;
        t->chunks = chunk;
        t->chunkUsed = 0;
    }
    return DsChunk_Node(t->chunks, t->chunkUsed++);
}

// The node's entry is released already.
static void DsNodes_Give(DsMapHashTable* t, DsMapNode* node)
{
    // The free list reuses the node's next link, so the node must be out of its bucket by now.
    node->next = t->freeNodes;
    t->freeNodes = node;
}

// Every node at once, entries released already.
static void DsNodes_FreeAll(DsMapHashTable* t)
{
    for (DsMapChunk* chunk = t->chunks; chunk;) {
        DsMapChunk* next = chunk->next;
        MemoryManager::Free(chunk);
        chunk = next;
    }
    t->chunks = nullptr;
    t->freeNodes = nullptr;
    t->chunkUsed = 0;
}

// A linked node at the tail of its bucket; its entry is for the caller to fill.
DsMapEntry* CDS_Map::NewEntry(uint32_t hash)
{
    DsMapNode* node = DsNodes_Take(m_table);
    node->hash = hash;
    node->next = nullptr;
    DsMapBucket* bucket = &m_table->buckets[hash & static_cast<uint32_t>(m_table->mask)];
    // Adding at the tail keeps the entries of one bucket in insertion order, which scripts see
    // when walking the map.
    node->previous = bucket->last;
    if (bucket->last)
        bucket->last->next = node;
    else
        bucket->first = node;
    bucket->last = node;
    DsIndex_Add(m_table, node);
    ++m_table->count;
    return DsMapNode_Entry(node);
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash)
{
    DsMapEntry* entry = NewEntry(hash);
    // The entry's memory holds no valid value yet, so it is initialized rather than assigned over.
    RValue_InitCopy(&entry->key, key);
    RValue_InitCopy(&entry->value, value);
}

// Does not look for an existing key: adding one already present makes a second entry, and lookups
// keep finding the older one.
void CDS_Map::AddUnchecked(const RValue* key, const RValue* value)
{
    ProxyTrigger(key);
    ProxyTrigger(value);
    DsStoreContext context(this);
    Append(key, value, DsMap_HashKey(key));
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    uint32_t hash = DsMap_HashKey(key);
    if (FindNode(key, hash))
        return false;
    // Proxy and store context are needed only when the key or the value is a collected one; plain
    // numbers skip that work.
    if (DsValue_IsCollected(key) || DsValue_IsCollected(value)) {
        ProxyTrigger(key);
        ProxyTrigger(value);
        DsStoreContext context(this);
        Append(key, value, hash);
    } else {
        Append(key, value, hash);
    }
    return true;
}

static bool DsMap_IsIllegalKey(const RValue* key)
{
    uint32_t kind = RValue_Kind(key);
    // Rejects every kind numbered above VALUE_BOOL before the switch names the lower ones that are
    // refused.
    if (kind > VALUE_BOOL)
        return true;
    switch (kind) {
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return key->obj && key->obj->m_objectKind == OBJECT_KIND_SCRIPTREF;
    default:
        return false;
    }
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out)
{
    // Under error catching the entry is stored all the same.
    if (DsMap_IsIllegalKey(key))
        RaiseError("Illegal key type for ds_map");
    ProxyTrigger(key);
    ProxyTrigger(value);
    uint32_t hash = DsMap_HashKey(key);
    DsMapNode* node = FindNode(key, hash);
    DsStoreContext context(this);
    if (node) {
        // The old value must be taken before the store below replaces it.
        if (out)
            RValue_Assign(out, &DsMapNode_Entry(node)->value);
        // The key is rewritten too, since a key that compares equal may still differ, for instance
        // in kind.
        DsSlot_Store(&DsMapNode_Entry(node)->key, key);
        DsSlot_Store(&DsMapNode_Entry(node)->value, value);
        return;
    }
    // With no previous entry, out gets the new value instead.
    if (out)
        RValue_Assign(out, value);
    Append(key, value, hash);
}

// Returns 1 when an entry was updated and 0 when one was added. Unlike Set, it leaves the stored
// key as it is and does not check the key's kind.
int32_t CDS_Map::Replace(const RValue* key, const RValue* value)
{
    DsMapEntry* entry = Find(key);
    if (!entry) {
        Add(key, value);
        return 0;
    }
    ProxyTrigger(value);
    DsStoreContext context(this);
    DsSlot_Store(&entry->value, value);
    return 1;
}

// Fresh records are moved in, or freed whole, never counted up or down.
static void DsMap_FreeFresh(RValue* value)
{
    if (RValue_Kind(value) == VALUE_STRING && value->str)
        RefString_ReleaseLast(value->str);
    *value = RValue{};
}

// Takes over both records whatever the outcome: true means the map holds them, false means they
// were freed. The caller must not release them in either case.
bool CDS_Map::AddFresh(RValue* key, RValue* value)
{
    uint32_t hash = DsMap_HashKey(key);
    if (FindNode(key, hash)) {
        DsMap_FreeFresh(key);
        DsMap_FreeFresh(value);
        return false;
    }
    DsMapEntry* entry = NewEntry(hash);
    // A plain byte copy moves the reference into the map without touching any count.
    entry->key = *key;
    entry->value = *value;
    return true;
}

bool CDS_Map::AddStringOrReal(const char* keyText, const char* valueText, double number)
{
    RValue key{}, value{};
    RValue_InitString(&key, keyText);
    if (valueText)
        RValue_InitString(&value, valueText);
    else
        value.real = number;
    return AddFresh(&key, &value);
}

// Finds the bucket from the stored hash. The entry, the node's memory and the map's count are left
// to the caller.
void CDS_Map::Unlink(DsMapNode* node)
{
    DsMapBucket* bucket = &m_table->buckets[node->hash & static_cast<uint32_t>(m_table->mask)];
    if (node->previous)
        node->previous->next = node->next;
    else
        bucket->first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        bucket->last = node->previous;
    DsIndex_Remove(m_table, node);
}

void CDS_Map::Delete(const RValue* key)
{
    DsMapNode* node = FindNode(key, DsMap_HashKey(key));
    if (!node)
        return;
    Unlink(node);
    RValue_Release(&DsMapNode_Entry(node)->key);
    RValue_Release(&DsMapNode_Entry(node)->value);
    // Given back only after both releases, because the next insertion may reuse this memory.
    DsNodes_Give(m_table, node);
    --m_table->count;
}

// Walk order: buckets ascending, each from first node to last.
static DsMapNode* DsMap_FirstFrom(const DsMapHashTable* t, int64_t bucket)
{
    for (int64_t b = bucket; b <= t->mask; ++b) {
        if (t->buckets[b].first)
            return t->buckets[b].first;
    }
    return nullptr;
}

static DsMapNode* DsMap_NextInWalk(const DsMapHashTable* t, const DsMapNode* node)
{
    if (node->next)
        return node->next;
    // The bucket is worked out again from the node's hash; after the last bucket the search range
    // is empty and the walk ends with null.
    return DsMap_FirstFrom(t, static_cast<int64_t>(node->hash & static_cast<uint32_t>(t->mask)) + 1);
}

DsMapEntry* CDS_Map::FindFirst()
{
    DsMapNode* node = DsMap_FirstFrom(m_table, 0);
    return node ? DsMapNode_Entry(node) : nullptr;
}

// Mirrors FindFirst: the tail of the highest bucket in use, which is the last entry in walk order
// and not the latest one added.
DsMapEntry* CDS_Map::FindLast()
{
    for (int64_t b = m_table->mask; b >= 0; --b) {
        if (m_table->buckets[b].last)
            return DsMapNode_Entry(m_table->buckets[b].last);
    }
    return nullptr;
}

DsMapEntry* CDS_Map::WalkNext(DsMapEntry* entry)
{
    // An entry lies directly behind its node, so one DsMapNode back is the node. The entry must
    // therefore be one stored in this map.
    DsMapNode* next = DsMap_NextInWalk(m_table, reinterpret_cast<DsMapNode*>(entry) - 1);
    return next ? DsMapNode_Entry(next) : nullptr;
}

// Walks every entry comparing keys directly, without hashing.
DsMapNode* CDS_Map::FindNodeDirect(const RValue* key)
{
    for (DsMapNode* node = DsMap_FirstFrom(m_table, 0); node; node = DsMap_NextInWalk(m_table, node)) {
        if (RValue_Compare(key, &DsMapNode_Entry(node)->key, false, g_DsPrecision) == 0)
            return node;
    }
    return nullptr;
}

// Null means either that the key is absent or that it is the last one. Each call searches from the
// start, so stepping through a whole map this way takes quadratic time, unlike WalkNext.
DsMapEntry* CDS_Map::FindNext(const RValue* key)
{
    DsMapNode* node = FindNodeDirect(key);
    DsMapNode* next = node ? DsMap_NextInWalk(m_table, node) : nullptr;
    return next ? DsMapNode_Entry(next) : nullptr;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue* key)
{
    // Trails the walk by one node, so one pass finds both the key and its predecessor; the first
    // key has none and gives null.
    DsMapNode* previous = nullptr;
    for (DsMapNode* node = DsMap_FirstFrom(m_table, 0); node; node = DsMap_NextInWalk(m_table, node)) {
        if (RValue_Compare(key, &DsMapNode_Entry(node)->key, false, g_DsPrecision) == 0)
            return previous ? DsMapNode_Entry(previous) : nullptr;
        previous = node;
    }
    return nullptr;
}

void CDS_Map::FreeAll(bool destroyNested)
{
    DsMapHashTable* t = m_table;
    // Nested containers are destroyed in a pass of their own, while every node is still linked and
    // its value still carries the mark.
    if (destroyNested) {
        for (DsMapNode* node = DsMap_FirstFrom(t, 0); node; node = DsMap_NextInWalk(t, node)) {
            if (DsMapNode_Entry(node)->value.kind & (DS_MARK_MAP | DS_MARK_LIST))
                DsNested_DestroyMarked(&DsMapNode_Entry(node)->value);
        }
    }
    for (int64_t b = t->mask; b >= 0; --b) {
        DsMapNode* node = t->buckets[b].first;
        while (node) {
            // Read before the releases so the loop no longer depends on the node.
            DsMapNode* next = node->next;
            RValue_Release(&DsMapNode_Entry(node)->key);
            RValue_Release(&DsMapNode_Entry(node)->value);
            node = next;
        }
        t->buckets[b] = DsMapBucket{};
    }
    DsNodes_FreeAll(t);
    // The index keeps its size and is only emptied, so a map that is refilled need not grow it
    // again.
    if (t->index)
        std::memset(t->index, 0, sizeof(DsMapHashCell) * (t->indexMask + 1));
    t->indexUsed = 0;
    t->count = 0;
}

void CDS_Map::Clear()
{
    DsDestroyScope scope(this);
    FreeAll(true);
    DetachProxy();
}

void CDS_Map::Copy(const CDS_Map* source)
{
    // Must come before FreeAll, which would otherwise empty the source as well.
    if (source == this)
        return;
    // Passing false leaves nested maps and lists alive, whereas Clear destroys the marked ones.
    FreeAll(false);
    if (!source)
        return;
    ProxyFrom(source);
    DsStoreContext context(this);
    const DsMapHashTable* t = source->m_table;
    // Reuses the stored hashes and skips the duplicate check. If the two maps differ in bucket
    // count, the copy may walk in another order.
    for (DsMapNode* node = DsMap_FirstFrom(t, 0); node; node = DsMap_NextInWalk(t, node))
        Append(&DsMapNode_Entry(node)->key, &DsMapNode_Entry(node)->value, node->hash);
}

void CDS_Map::VisitHeld(DsValueVisitor visit, void* context)
{
    DsMapHashTable* t = m_table;
    for (DsMapNode* node = DsMap_FirstFrom(t, 0); node; node = DsMap_NextInWalk(t, node)) {
        // The visitor gets the live slots. Changing a key there would leave its node filed under
        // the old hash.
        visit(&DsMapNode_Entry(node)->key, context);
        visit(&DsMapNode_Entry(node)->value, context);
    }
}
