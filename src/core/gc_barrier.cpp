// Write barrier and context stack (GCContextStack).
#include "core/gc_barrier.h"

#include <cstddef>

#include "core/memory_manager.h"

GCContextStack g_GCContextStack;

// Every object still lives in generation 0 and no collection runs yet, so no store needs recording.
void GC_WriteBarrierStore(ZyObjectBase* container, ZyObjectBase* value)
{
    (void)container;
    (void)value;
}

void GC_PushContext(ZyObjectBase* object)
{
    GCContextStack& s = g_GCContextStack;
    if (s.count == s.capacity) {
        s.capacity = s.capacity ? s.capacity * 2 : 1;
        size_t bytes = sizeof(ZyObjectBase*) * s.capacity;
        void* block = s.objects ? MemoryManager::ReAlloc(s.objects, bytes, __FILE__, __LINE__)
                                : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
        s.objects = static_cast<ZyObjectBase**>(block);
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
