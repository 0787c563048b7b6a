// CDS_Map: the ds_map container, a fixed-bucket chained hash table from values to values.
#pragma once
#include <cstdint>

#include "data/ds_container.h"

struct DsMapEntry {
    RValue key;
    RValue value;
};

// A node and its entry share one 64-byte line, the entry right after the node.
struct DsMapNode {
    DsMapNode* previous;
    DsMapNode* next;
    uint32_t hash;
    // The next node of the same full hash, in bucket order, for the lookup index.
    DsMapNode* hashNext;
};

inline DsMapEntry* DsMapNode_Entry(DsMapNode* node)
{
    return reinterpret_cast<DsMapEntry*>(node + 1);
}

struct DsMapBucket {
    DsMapNode* first;
    DsMapNode* last;
};

// One lookup-index cell: the first node of a full 32-bit hash; null when the cell is empty. Sixteen bytes,
// so a big map's index stays as small as it can: a lookup's first miss is here.
struct DsMapHashCell {
    uint32_t hash;
    DsMapNode* first;
};

// A block of the map's own nodes: this 64-byte header, then the nodes, 64 bytes each.
struct DsMapChunk {
    DsMapChunk* next;
    uint32_t capacity;
    uint8_t unused[52];
};

struct DsMapHashTable {
    DsMapBucket* buckets;
    int32_t mask;
    int32_t count;
    // Open-addressed index by full hash, so lookups never walk a long bucket chain.
    DsMapHashCell* index;
    uint32_t indexMask;
    uint32_t indexUsed;
    // Nodes are carved in order from the map's chunks (newest first), so a map lies in memory in the
    // order it was filled, whatever order other maps gave their nodes back in; a deleted node waits on
    // freeNodes for the map's next entry. Clearing the map frees the chunks.
    DsMapChunk* chunks;
    DsMapNode* freeNodes;
    uint32_t chunkUsed;
};

constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 256;
constexpr int32_t DS_MAP_MAX_BUCKETS = 1 << 24;

// The key hash every map operation uses: CRC-32 from 0xFFFFFFFF without the final inversion.
uint32_t DsMap_HashKey(const RValue* key);

class CDS_Map : public CDS_Container {
public:
    CDS_Map();
    // A power of two; below 1 gives one bucket, above 2^24 gives 2^24.
    explicit CDS_Map(int64_t bucketCount);
    ~CDS_Map() override;

    DsMapEntry* Find(const RValue* key);
    bool Add(const RValue* key, const RValue* value);
    // Raises "Illegal key type for ds_map" for keys no map may hold.
    void Set(const RValue* key, const RValue* value, RValue* out);
    // 0 when the key was added, 1 when its value was replaced.
    int32_t Replace(const RValue* key, const RValue* value);
    // Adds key -> text, or key -> number for a null text. Makes no reference-count change, so worker
    // threads may build a private map with it.
    bool AddStringOrReal(const char* keyText, const char* valueText, double number);
    // Moves a fresh key and value (numbers, or strings made with count 1 and held by nothing else) in
    // without counting; a present key frees both. Safe off the main thread under the DsMutex.
    bool AddFresh(RValue* key, RValue* value);
    void Delete(const RValue* key);
    bool Exists(const RValue* key) { return Find(key) != nullptr; }
    bool Empty() const { return m_table->count == 0; }
    int32_t Size() const { return m_table->count; }
    DsMapEntry* FindFirst();
    DsMapEntry* FindLast();
    DsMapEntry* FindNext(const RValue* key);
    DsMapEntry* FindPrevious(const RValue* key);
    // The entry after this one in map order, without a key lookup; null after the last.
    DsMapEntry* WalkNext(DsMapEntry* entry);
    void Clear();
    void Copy(const CDS_Map* source);

    // The ds text. Read clears the map first, so a text it does not accept leaves it empty; the old
    // colon form is read too. Maps have no legacy form.
    void Write(char** out);
    bool Read(const char* text, bool legacy);
    // Appends the entry without looking for an equal key.
    void AddUnchecked(const RValue* key, const RValue* value);

    void VisitHeld(DsValueVisitor visit, void* context) override;

    DsMapHashTable* m_table;

private:
    void Init(int64_t bucketCount);
    DsMapNode* FindNode(const RValue* key, uint32_t hash);
    DsMapNode* FindNodeDirect(const RValue* key);
    void Append(const RValue* key, const RValue* value, uint32_t hash);
    DsMapEntry* NewEntry(uint32_t hash);
    void Unlink(DsMapNode* node);
    void FreeAll(bool destroyNested);
};
