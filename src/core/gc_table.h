// The object table's own operations: its start state, its release and the registration of an object.
#pragma once
#include <cstdint>

#include "core/gc.h"

class ZyObjectBase;

constexpr int32_t GC_TABLE_INITIAL_CAPACITY = 128;

// The start state: capacity 128, no objects, the free-index stack holding 127 down to 0 (0 on top).
void GC_InitTable(GCObjectTable* table);
void GC_FreeTable(GCObjectTable* table);
// Stores the object in a free entry and returns its index; never an index of the collection's range.
int32_t GC_RegisterObject(GCObjectTable* table, ZyObjectBase* object);
