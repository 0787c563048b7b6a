// The gray list and the queueing operations that marking works through.
#pragma once
#include <cstdint>

#include "core/gc.h"

struct RValue;
class ZyObjectBase;

struct GCGrayEntry {
    ZyObjectBase* object;
    uint8_t unused;
    uint8_t root;
};

struct GCGrayList {
    GCGrayEntry* entries;
    int32_t count;
    int32_t capacity;
    int32_t readPosition;
};

extern GCGrayList g_GCGrayList;

// Queues what the calling thread's local roots hold.
void GC_MarkLocalRoots();
// Empties the list; every object still waiting loses its queued flag.
void GC_ClearGrayList();
// Takes a waiting object that is destroyed outside the collector off the list, so no later step reads it.
void GC_UnqueueObject(ZyObjectBase* object);


// A growable list of object pointers (doubles, from 1).
struct GCObjectList {
    ZyObjectBase** objects;
    int32_t count;
    int32_t capacity;
};

void GCObjectList_Append(GCObjectList* list, ZyObjectBase* object);
