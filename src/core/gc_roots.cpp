// The root container and the adding and removing of roots.
#include "core/gc.h"

#include "core/gc_generation.h"
#include "core/gc_mark.h"
#include "core/gc_table.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

// The root container's set starts this small.
constexpr int32_t GC_ROOT_SET_CAPACITY = 8;

GCObjectContainer* g_GCRootContainer;

static ZyObjectBase* s_heldObjects[GC_HELD_COUNT];

// The most roots the set held since the last collection ended. A set that was that full this cycle
// keeps its width while it empties, so a room that makes and ends thousands of instances between two
// collections does not rebuild its set smaller and larger again every time.
static int32_t s_rootPeak;
static int32_t s_rootPeakCycle = -1;

static int32_t Roots_Peak(const GCObjectSet* set)
{
    if (s_rootPeakCycle != g_GCSettings.collectionCount) {
        s_rootPeakCycle = g_GCSettings.collectionCount;
        s_rootPeak = 0;
    }
    if (set->m_count > s_rootPeak)
        s_rootPeak = set->m_count;
    return s_rootPeak;
}

static void* Roots_Grow(void* block, size_t bytes)
{
    void* grown = block ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__)
                        : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    if (!grown)
        MemoryManager::EndProcessForSize(bytes);
    return grown;
}

GCObjectContainer::GCObjectContainer(uint32_t slotCount)
    : ZyObjectBase(slotCount, VALUE_UNSET), m_objects(GCObjectSet_Create(GC_ROOT_SET_CAPACITY))
{
    m_objectKind = OBJECT_KIND_CONTAINER;
    GC_RegisterNew(this);
}

GCObjectContainer::~GCObjectContainer()
{
    GCObjectSet_Free(m_objects);
    MemoryManager::Free(m_instances);
    MemoryManager::Free(m_places);
    if (g_GCRootContainer == this)
        g_GCRootContainer = nullptr;
}

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (int32_t i = 0; i < m_objects->m_capacity; i++)
        if (m_objects->m_entries[i].hash != 0)
            GC_QueueObject(m_objects->m_entries[i].value, false);
    for (int32_t i = 0; i < m_instanceEnd; i++)
        if (m_instances[i])
            GC_QueueObject(m_instances[i], false);
    return true;
}

void GCObjectContainer::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void GCObjectContainer::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

// A place may be stale (a container of an earlier game): only the entry itself tells.
static bool Roots_Lists(const GCObjectContainer* container, const ZyObjectBase* object, const int32_t* place)
{
    int32_t index = *place;
    return index >= 0 && index < container->m_instanceEnd && container->m_instances[index] == object;
}

// Moves the listed entries over the holes, keeping their order, and tells each owner its new place.
static void Roots_Pack(GCObjectContainer* container)
{
    int32_t next = 0;
    for (int32_t i = 0; i < container->m_instanceEnd; i++) {
        if (!container->m_instances[i])
            continue;
        if (next != i) {
            container->m_instances[next] = container->m_instances[i];
            container->m_places[next] = container->m_places[i];
            *container->m_places[next] = next;
        }
        next++;
    }
    container->m_instanceEnd = next;
}

void GC_AddListedRoot(ZyObjectBase* object, int32_t* place)
{
    GCObjectContainer* container = g_GCRootContainer;
    if (!container || !object)
        return;
    if (!Roots_Lists(container, object, place)) {
        // Packing pays when holes fill half the list: each move stands for a removal since the last one.
        if (container->m_instanceEnd == container->m_instanceCapacity
            && container->m_instanceCount <= container->m_instanceEnd / 2)
            Roots_Pack(container);
        if (container->m_instanceEnd == container->m_instanceCapacity) {
            int32_t capacity = container->m_instanceCapacity ? container->m_instanceCapacity * 2 : GC_ROOT_SET_CAPACITY;
            container->m_instances = static_cast<ZyObjectBase**>(
                Roots_Grow(container->m_instances, sizeof(ZyObjectBase*) * size_t(capacity)));
            container->m_places =
                static_cast<int32_t**>(Roots_Grow(container->m_places, sizeof(int32_t*) * size_t(capacity)));
            container->m_instanceCapacity = capacity;
        }
        *place = container->m_instanceEnd;
        container->m_instances[container->m_instanceEnd] = object;
        container->m_places[container->m_instanceEnd++] = place;
        container->m_instanceCount++;
    }
    // Not remembered, as a store into the container would be: a young object in a remembered set is a
    // root of every young collection until an older one moves the sets up, so an instance ended since
    // would be marked again and again. Every collection queues the listed roots as it begins; one
    // already marking queues this one now.
    if (g_GCState.inProgress)
        GC_QueueObject(object, false);
}

void GC_RemoveListedRoot(ZyObjectBase* object, int32_t* place)
{
    GCObjectContainer* container = g_GCRootContainer;
    if (!container || !object || !Roots_Lists(container, object, place))
        return;
    container->m_instances[*place] = nullptr;
    *place = -1;
    // Holes at the end are given back at once, and the whole list when nothing is left in it.
    if (--container->m_instanceCount == 0)
        container->m_instanceEnd = 0;
    while (container->m_instanceEnd > 0 && !container->m_instances[container->m_instanceEnd - 1])
        container->m_instanceEnd--;
}

void GC_AddRoot(ZyObjectBase* object)
{
    GCObjectContainer* container = g_GCRootContainer;
    if (!container || !object)
        return;
    if (!container->m_objects->Find(object))
        container->m_objects->Insert(object, object);
    Roots_Peak(container->m_objects);
    GC_WriteBarrier(container, object);
}

void GC_RemoveRoot(ZyObjectBase* object)
{
    GCObjectContainer* container = g_GCRootContainer;
    if (!container || !object)
        return;
    GCObjectSet* set = container->m_objects;
    int32_t peak = Roots_Peak(set);
    set->Delete(object);
    if (set->m_count * 4 < set->m_capacity && peak * 4 < set->m_capacity)
        set->Shrink(GC_ROOT_SET_CAPACITY);
}

void GC_SetHeldObject(GCHeldObject holder, ZyObjectBase* object)
{
    if (holder >= 0 && holder < GC_HELD_COUNT)
        s_heldObjects[holder] = object;
}

ZyObjectBase* GC_HeldObject(GCHeldObject holder)
{
    return holder >= 0 && holder < GC_HELD_COUNT ? s_heldObjects[holder] : nullptr;
}

// Deep enough for the nesting of native calls in play; deeper nesting grows it.
constexpr int32_t GC_LOCAL_ROOT_FIRST_CAPACITY = 256;

thread_local GCLocalRoots t_GCLocalRoots;

void GC_GrowLocalRoots()
{
    GCLocalRoots& roots = t_GCLocalRoots;
    int32_t capacity = roots.capacity ? roots.capacity * 2 : GC_LOCAL_ROOT_FIRST_CAPACITY;
    size_t bytes = sizeof(uintptr_t) * size_t(capacity);
    roots.entries = static_cast<uintptr_t*>(roots.entries ? MemoryManager::ReAlloc(roots.entries, bytes, __FILE__, __LINE__)
                                                          : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    roots.capacity = capacity;
}

void GC_MarkLocalRoots()
{
    const GCLocalRoots& roots = t_GCLocalRoots;
    for (int32_t i = 0; i < roots.count; i++) {
        uintptr_t entry = roots.entries[i];
        if (entry & 1)
            GC_QueueObject(*reinterpret_cast<ZyObjectBase* const*>(entry & ~uintptr_t(1)), true);
        else
            GC_QueueRootValue(reinterpret_cast<const RValue*>(entry));
    }
}
