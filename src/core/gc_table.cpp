// The object table: registration, growth and the release of collector slots.
#include "core/gc_table.h"

#include <cstddef>

#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/gc_stress.h"
#include "core/gc_state.h"
#include "core/memory_manager.h"
#include "core/object_base.h"

// Keeps the registered objects in one array of slots and hands out free indices from a stack,
// scanning from a cursor once the stack is empty. A new object enters through GC_RegisterNew,
// which may first run a test collection, then takes a slot and stamps generation and epoch. While
// a collection is in progress its slot range is closed to new objects, and the growth rule keeps
// room outside it.
GCCollectionState g_GCState = {1, GC_NO_GENERATION, false, 0, 0, 0, 0, false};
GCObjectTable g_GCObjectTable;

static void* GCTable_Resize(void* block, size_t bytes)
{
    return block ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__, true)
                 : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
}

static void GCTable_Grow(GCObjectTable* table, int32_t newCapacity)
{
    int32_t old = table->capacity;
    table->objects =
        static_cast<ZyObjectBase**>(GCTable_Resize(table->objects, sizeof(ZyObjectBase*) * size_t(newCapacity)));
    table->freeIndices =
        static_cast<int32_t*>(GCTable_Resize(table->freeIndices, sizeof(int32_t) * size_t(newCapacity)));
    for (int32_t i = old; i < newCapacity; i++)
        table->objects[i] = nullptr;
    // Highest first, so the lowest new index ends on top.
    for (int32_t i = newCapacity - 1; i >= old; i--)
        table->freeIndices[table->freeCount++] = i;
    table->capacity = newCapacity;
}

// First null entry in [from, to), or -1.
static int32_t GCTable_Search(const GCObjectTable* table, int32_t from, int32_t to)
{
    if (from < 0)
        from = 0;
    if (to > table->capacity)
        to = table->capacity;
    for (int32_t i = from; i < to; i++)
        if (table->objects[i] == nullptr)
            return i;
    return -1;
}

void GC_InitTable(GCObjectTable* table)
{
    if (table->capacity == 0)
        GCTable_Grow(table, GC_TABLE_INITIAL_CAPACITY);
}

void GC_FreeTable(GCObjectTable* table)
{
    MemoryManager::Free(table->objects);
    MemoryManager::Free(table->freeIndices);
    *table = GCObjectTable{};
}

int32_t GC_RegisterObject(GCObjectTable* table, ZyObjectBase* object)
{
    int32_t low = 0, high = 0;
    if (g_GCState.inProgress && g_GCState.rangeHigh > g_GCState.rangeLow) {
        low = g_GCState.rangeLow;
        high = g_GCState.rangeHigh;
    }
    // Growing once the live objects reach capacity less the range width keeps more entries free
    // than the range can hold, so at least one lies outside it. With 128 entries and a range of 32
    // slots, the table grows at 96 live objects, to (128 + 32) * 3 / 2 = 240.
    int32_t width = high - low;
    if (table->capacity == 0)
        GCTable_Grow(table, GC_TABLE_INITIAL_CAPACITY);
    else if (table->liveCount >= table->capacity - width)
        GCTable_Grow(table, int32_t((int64_t(table->capacity) + width) * 3 / 2));

    int32_t index = -1;
    // An index popped from inside the range is dropped from the stack; its entry stays null, so a
    // later scan can still find it.
    while (index < 0 && table->freeCount > 0) {
        int32_t candidate = table->freeIndices[--table->freeCount];
        bool inRange = candidate >= low && candidate < high;
        if (!inRange && table->objects[candidate] == nullptr)
            index = candidate;
    }
    // The scan runs only with the stack empty, so it cannot take an entry whose index is still
    // stacked. The four searches go round the table from the cursor and leave out [low, high).
    if (index < 0) {
        int32_t cursor = table->cursor;
        index = GCTable_Search(table, cursor, low);
        if (index < 0)
            index = GCTable_Search(table, cursor > high ? cursor : high, table->capacity);
        if (index < 0)
            index = GCTable_Search(table, 0, low);
        if (index < 0)
            index = GCTable_Search(table, high, cursor);
    }
    table->objects[index] = object;
    table->cursor = index;
    table->liveCount++;
    return index;
}

void GC_ReleaseSlot(GCObjectTable* table, ZyObjectBase* object)
{
    int32_t slot = object->m_collectorSlot;
    // A slot of -1, or one that no longer holds this object, is left alone, so a second release
    // cannot stack an index twice.
    if (slot < 0 || slot >= table->capacity || table->objects[slot] != object)
        return;
    table->objects[slot] = nullptr;
    table->freeIndices[table->freeCount++] = slot;
    if (slot < table->cursor)
        table->cursor = slot;
    table->liveCount--;
}

int32_t g_GCStressPeriod;

// Collections of the stress switch; a collection that makes objects (a dispose running code) starts none.
static void GC_StressCollect()
{
    static int64_t s_made;
    static bool s_collecting;
    if (s_collecting || ++s_made % g_GCStressPeriod != 0)
        return;
    s_collecting = true;
    try {
        GC_CollectAll();
    } catch (...) {
        // Left set by an exception, the flag would keep later stress collections from starting.
        s_collecting = false;
        throw;
    }
    s_collecting = false;
}

void GC_RegisterNew(ZyObjectBase* object)
{
    // The collection comes before the registration, while the new object has no slot that the
    // sweep could free.
    if (g_GCStressPeriod > 0)
        GC_StressCollect();
    object->m_collectorSlot = GC_RegisterObject(&g_GCObjectTable, object);
    object->m_generation = GC_NewObjectGeneration();
    object->m_birthEpoch = g_GCState.epoch;
    g_GCGenerations[object->m_generation].WidenSlotRange(object->m_collectorSlot);
}
