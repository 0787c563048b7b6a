// Write barrier and context stack (GCContextStack).
#include "core/gc.h"

#include <cstddef>

#include "core/gc_generation.h"
#include "core/gc_mark.h"
#include "core/memory_manager.h"

GCContextStack g_GCContextStack;

// A value the collection in progress could still sweep: in its range, unmarked, young enough.
static bool Barrier_ValueAtRisk(const ZyObjectBase* value)
{
    return GC_InCollectionRange(value->m_collectorSlot) && value->m_markStamp != g_GCState.epoch
           && value->m_generation <= g_GCState.generation;
}

void GC_WriteBarrierStore(ZyObjectBase* container, ZyObjectBase* value)
{
    bool atRisk = g_GCState.inProgress && Barrier_ValueAtRisk(value);
    bool queued = false;
    if (atRisk && (container->m_markStamp == g_GCState.epoch || !GC_InCollectionRange(container->m_collectorSlot))) {
        GC_QueueObject(value, false);
        queued = true;
    }
    int32_t from = value->m_generation;
    int32_t to = container->m_generation;
    if (to <= from || from < 0 || to >= GC_GENERATION_COUNT)
        return;
    g_GCGenerations[from].AddToSet(value);
    if (atRisk && !queued)
        GC_QueueObject(value, false);
    for (int32_t g = from + 1; g < to; g++)
        g_GCGenerations[g].AddToSet(container);
}

void GC_PushContext(ZyObjectBase* object)
{
    GCContextStack& s = g_GCContextStack;
    if (s.count == s.capacity) {
        // The stack changes only once the growth succeeded: the failure hook builds an error value,
        // which pushes here again, and must find the old, whole stack.
        int capacity = s.capacity ? s.capacity * 2 : 1;
        size_t bytes = sizeof(ZyObjectBase*) * size_t(capacity);
        void* block = s.objects ? MemoryManager::ReAlloc(s.objects, bytes, __FILE__, __LINE__)
                                : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
        if (block == nullptr)
            MemoryManager::EndProcessForSize(bytes);  // the hook returned: no room to push into
        s.objects = static_cast<ZyObjectBase**>(block);
        s.capacity = capacity;
    }
    s.objects[s.count++] = object;
}

void GC_PopContext(int count)
{
    GCContextStack& s = g_GCContextStack;
    if (count <= 0)
        return;
    s.count = count >= s.count ? 0 : s.count - count;
}
