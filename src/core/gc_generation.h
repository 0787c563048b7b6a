// GCGeneration: the five collector generations, their remembered sets, extra roots and slot ranges.
#pragma once
#include <cstdint>

#include "core/hash_map.h"

class ZyObjectBase;

using GCObjectSet = CHashMapPointerSet<ZyObjectBase>;

constexpr int32_t GC_REMEMBERED_SET_CAPACITY = 16;

struct GCGeneration {
    GCObjectSet* rememberedSet;
    ZyObjectBase** extraRoots;
    int32_t extraRootCount;
    int32_t extraRootCapacity;
    int32_t index;
    int32_t lowestSlot;   // 0x7FFFFFFF when empty
    int32_t highestSlot;  // -1 when empty
    int32_t lastFrame;
    int32_t baselineTouched;
    int32_t baselineCollected;
    int32_t touched;
    int32_t collected;
    float collectedFraction;
    int64_t traversalTime;

    void WidenSlotRange(int32_t slot);
    void AddToSet(ZyObjectBase* object);
    void Remove(ZyObjectBase* object);
    void ClearRoots() { extraRootCount = 0; }
    void AddRoot(ZyObjectBase* object, bool always);
    // Keeps the traversal time and the set's capacity.
    void Reset();
};

extern GCGeneration g_GCGenerations[5];
// 0 in play; 4 while the game data loads.
extern int32_t g_GCNewObjectGeneration;

inline int32_t GC_NewObjectGeneration()
{
    return g_GCNewObjectGeneration;
}

// Removes the object from the remembered sets of generation 0 up to its own.
void GC_RemoveFromGenerations(ZyObjectBase* object);

// A collector set in a memory-manager block, and its release.
GCObjectSet* GCObjectSet_Create(int32_t capacity);
void GCObjectSet_Free(GCObjectSet* set);
