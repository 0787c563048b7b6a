// The generation records: remembered sets, extra roots, slot ranges and their reset.
#include "core/gc_generation.h"

#include <new>

#include "core/memory_manager.h"
#include "core/object_base.h"

// Keeps the five generation records, each with a remembered set, a list of extra roots and the
// range of slots its objects span. A record starts empty and gets its storage on first use; Reset
// empties it again but keeps that storage for the next cycle. An object that goes away must leave
// the sets through GC_RemoveFromGenerations, or they would keep a dangling pointer.
static GCGeneration Generation_Empty(int32_t index)
{
    // The slot range starts inverted, so the first slot given to WidenSlotRange sets both ends:
    // slot 12 makes it 12 to 12.
    return GCGeneration{nullptr, nullptr, 0, 0, index, 0x7FFFFFFF, -1, -1, 0, 0, 0, 0, 4096.0f, 0};
}

GCGeneration g_GCGenerations[5] = {Generation_Empty(0), Generation_Empty(1), Generation_Empty(2),
                                   Generation_Empty(3), Generation_Empty(4)};
int32_t g_GCNewObjectGeneration;

GCObjectSet* GCObjectSet_Create(int32_t capacity)
{
    void* block = MemoryManager::Alloc(sizeof(GCObjectSet), __FILE__, __LINE__, false);
    return new (block) GCObjectSet(capacity);
}

void GCObjectSet_Free(GCObjectSet* set)
{
    if (!set)
        return;
    // The set was built by placement new, so its destructor runs by hand before the block goes
    // back to the manager.
    set->~GCObjectSet();
    MemoryManager::Free(set);
}

void GCGeneration::WidenSlotRange(int32_t slot)
{
    if (slot < lowestSlot)
        lowestSlot = slot;
    if (slot > highestSlot)
        highestSlot = slot;
}

void GCGeneration::AddToSet(ZyObjectBase* object)
{
    if (!object)
        return;
    if (!rememberedSet)
        rememberedSet = GCObjectSet_Create(GC_REMEMBERED_SET_CAPACITY);
    if (!rememberedSet->Find(object))
        rememberedSet->Insert(object, object);
}

void GCGeneration::Remove(ZyObjectBase* object)
{
    // The sweep asks this of every dead object and most sets are empty: no search then.
    if (object && rememberedSet && rememberedSet->m_count > 0)
        rememberedSet->Delete(object);
}

// Without always, only objects of this record's own generation are taken; a null object is refused
// either way. Repeats are not looked for, so an object added twice is listed twice.
void GCGeneration::AddRoot(ZyObjectBase* object, bool always)
{
    if (!object || (!always && object->m_generation != index))
        return;
    if (extraRootCount == extraRootCapacity) {
        extraRootCapacity = extraRootCapacity ? extraRootCapacity * 2 : 1;
        size_t bytes = sizeof(ZyObjectBase*) * size_t(extraRootCapacity);
        extraRoots = static_cast<ZyObjectBase**>(
            extraRoots ? MemoryManager::ReAlloc(extraRoots, bytes, __FILE__, __LINE__)
                       : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    extraRoots[extraRootCount++] = object;
}

void GCGeneration::Reset()
{
    extraRootCount = 0;
    if (rememberedSet)
        rememberedSet->Clear();
    lowestSlot = 0x7FFFFFFF;
    highestSlot = -1;
    lastFrame = -1;
    baselineTouched = 0;
    baselineCollected = 0;
    touched = 0;
    collected = 0;
    collectedFraction = 4096.0f;
}

// Searches the sets from 0 up to the object's own generation: an object of generation 2 is looked
// for in sets 0, 1 and 2.
void GC_RemoveFromGenerations(ZyObjectBase* object)
{
    if (!object)
        return;
    for (int32_t g = 0; g <= object->m_generation && g < 5; g++)
        g_GCGenerations[g].Remove(object);
}
