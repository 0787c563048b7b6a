// The collector's write barrier and the context stack of objects being written into.
#pragma once

#include "core/gc_state.h"
#include "core/object_base.h"

// GCContextStack: the objects currently being written into, innermost last.
struct GCContextStack {
    ZyObjectBase** objects;
    int count;
    int capacity;
};

extern GCContextStack g_GCContextStack;

void GC_WriteBarrierStore(ZyObjectBase* container, ZyObjectBase* value);

// Call after storing a reference to `value` into `container`; either may be null, and then nothing happens.
// Only an older container or a collection in progress has anything to record.
inline void GC_WriteBarrier(ZyObjectBase* container, ZyObjectBase* value)
{
    if (container && value && (container->m_generation > value->m_generation || g_GCState.inProgress))
        GC_WriteBarrierStore(container, value);
}

void GC_PushContext(ZyObjectBase* object);
// Removes count entries, never going below empty.
void GC_PopContext(int count);

// Keeps `object` as the collector's context for a scope, popping it on every exit: stores that raise
// a script error unwind through these scopes.
class GCContextScope {
public:
    explicit GCContextScope(ZyObjectBase* object) { GC_PushContext(object); }
    ~GCContextScope() { GC_PopContext(1); }
    GCContextScope(const GCContextScope&) = delete;
    GCContextScope& operator=(const GCContextScope&) = delete;
};

inline ZyObjectBase* GC_ContextTop()
{
    const GCContextStack& s = g_GCContextStack;
    return s.count > 0 ? s.objects[s.count - 1] : nullptr;
}
