// The deferred-release record's lists, filled by the collector thread's frees.
#include "core/gc_deferred.h"

#include <cstddef>

#include "core/memory_manager.h"
#include "core/rvalue.h"

// Stores what a collection leaves for later release: values, arrays and blocks in growing lists,
// and recycled cells in a chain built inside the cells' own memory. The functions that add only
// record pointers and release nothing; GCDeferredRelease_MustDefer tells from a value's kind and
// content whether it has to wait. The record starts zeroed and takes no lock, so one thread at a
// time may use it.
GCDeferredRelease g_GCDeferredRelease;

template <typename T>
static T* Deferred_Resize(T* block, int32_t capacity)
{
    size_t bytes = sizeof(T) * size_t(capacity);
    return static_cast<T*>(block ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__)
                                 : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
}

void GCDeferredRelease_AddValue(GCDeferredRelease* record, RValue* value, bool recycle)
{
    // Values and marks share one count and capacity, so both blocks must grow together: the fifth
    // value takes them from 4 to 8.
    if (record->valueCount == record->valueCapacity) {
        record->valueCapacity = record->valueCapacity ? record->valueCapacity * 2 : 1;
        record->values = Deferred_Resize(record->values, record->valueCapacity);
        record->recycleMarks = Deferred_Resize(record->recycleMarks, record->valueCapacity);
    }
    record->values[record->valueCount] = value;
    record->recycleMarks[record->valueCount] = recycle ? 1 : 0;
    record->valueCount++;
}

void GCDeferredRelease_AddArray(GCDeferredRelease* record, RefDynamicArrayOfRValue* array)
{
    if (record->arrayCount == record->arrayCapacity) {
        record->arrayCapacity = record->arrayCapacity ? record->arrayCapacity * 2 : 1;
        record->arrays = Deferred_Resize(record->arrays, record->arrayCapacity);
    }
    record->arrays[record->arrayCount++] = array;
}

void GCDeferredRelease_AddBlock(GCDeferredRelease* record, void* block)
{
    if (record->blockCount == record->blockCapacity) {
        record->blockCapacity = record->blockCapacity ? record->blockCapacity * 2 : 1;
        record->blocks = Deferred_Resize(record->blocks, record->blockCapacity);
    }
    record->blocks[record->blockCount++] = block;
}

// The link overwrites the cell's first word, so the cell's value must be finished with before this
// call.
void GCDeferredRelease_AddCell(GCDeferredRelease* record, RValue* cell)
{
    *reinterpret_cast<RValue**>(cell) = nullptr;
    if (record->cellTail)
        *reinterpret_cast<RValue**>(record->cellTail) = cell;
    else
        record->cellHead = cell;
    record->cellTail = cell;
}

// A pointer waits only when it is flagged as owned; a null one of these kinds has nothing to
// release.
bool GCDeferredRelease_MustDefer(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_STRING:
        return value->str != nullptr;
    case VALUE_ARRAY:
        return value->arr != nullptr;
    case VALUE_PTR:
        return (value->flags & RVALUE_FLAG_OWNED) != 0 && value->ptr != nullptr;
    default:
        return false;
    }
}
