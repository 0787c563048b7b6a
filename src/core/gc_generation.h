// The collector generations' insides: their remembered sets' storage; the generations are in core/gc.h.
#pragma once
#include <cstdint>

#include "core/gc.h"

constexpr int32_t GC_REMEMBERED_SET_CAPACITY = 16;

// A collector set in a memory-manager block, and its release.
GCObjectSet* GCObjectSet_Create(int32_t capacity);
void GCObjectSet_Free(GCObjectSet* set);
