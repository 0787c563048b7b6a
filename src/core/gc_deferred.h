// GCDeferredRelease: what the collector thread leaves for the main thread to release at the merge.
#pragma once
#include <cstdint>

struct RValue;
class RefDynamicArrayOfRValue;

// Everything here is filled on the collector thread and emptied by the merge on the main thread.
// The merge releases the deferred values (strings, arrays and owned pointers: none of their counts or
// objects may be touched beside the main thread), recycles the cells whose mark is set, then frees the
// deferred blocks (slot arrays still holding deferred values) and deletes the deferred arrays.
struct GCDeferredRelease {
    RValue* cellHead; // recycled cells, linked through their first word
    RValue* cellTail;
    RValue** values;
    uint8_t* recycleMarks; // set: the value is a property cell to recycle after its release
    int32_t valueCapacity;
    int32_t valueCount;
    RefDynamicArrayOfRValue** arrays;
    int32_t arrayCapacity;
    int32_t arrayCount;
    void** blocks;
    int32_t blockCapacity;
    int32_t blockCount;
};

extern GCDeferredRelease g_GCDeferredRelease;

void GCDeferredRelease_AddValue(GCDeferredRelease* record, RValue* value, bool recycle);
void GCDeferredRelease_AddArray(GCDeferredRelease* record, RefDynamicArrayOfRValue* array);
void GCDeferredRelease_AddBlock(GCDeferredRelease* record, void* block);
void GCDeferredRelease_AddCell(GCDeferredRelease* record, RValue* cell);

// Strings, arrays and owned pointers wait for the main thread; nothing else needs it.
bool GCDeferredRelease_MustDefer(const RValue* value);
