// GCObjectTable: every collectable object numbered by its collector slot, with free-slot reuse.
#pragma once
#include <cstdint>

#include "core/gc.h"

class ZyObjectBase;

struct GCObjectTable {
    ZyObjectBase** objects; // null entries are free
    int32_t capacity;
    int32_t liveCount;
    int32_t cursor;         // where the next search for a free entry starts
    int32_t* freeIndices;   // a stack; the top is the next candidate
    int32_t freeCount;
};

constexpr int32_t GC_TABLE_INITIAL_CAPACITY = 128;

// The start state: capacity 128, no objects, the free-index stack holding 127 down to 0 (0 on top).
void GC_InitTable(GCObjectTable* table);
void GC_FreeTable(GCObjectTable* table);
// Stores the object in a free entry and returns its index; never an index of the collection's range.
int32_t GC_RegisterObject(GCObjectTable* table, ZyObjectBase* object);
