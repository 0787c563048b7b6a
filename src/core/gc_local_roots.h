// Native locals as roots: what native code holds across an allocation before anything in the object
// graph holds it. Lean on purpose: compiled game code includes it for every value it owns.
#pragma once
#include <cstdint>
#include <type_traits>

struct RValue;
class ZyObjectBase;

// GCLocalRoots: the addresses of the values and object pointers native code holds, innermost last; every
// collection step marks what they hold at that moment. Each thread has its own; collections run on the
// main thread and read its stack.
struct GCLocalRoots {
    uintptr_t* entries; // an address; bit 0 set: of an object pointer, clear: of a value
    int32_t count;
    int32_t capacity;
};

extern thread_local GCLocalRoots t_GCLocalRoots;

void GC_GrowLocalRoots();
// Queues what the calling thread's local roots hold.
void GC_MarkLocalRoots();

inline void GC_PushLocalRoot(uintptr_t entry)
{
    GCLocalRoots& roots = t_GCLocalRoots;
    if (roots.count == roots.capacity)
        GC_GrowLocalRoots();
    roots.entries[roots.count++] = entry;
}

// Keeps what a value or an object pointer of native code holds alive for a scope, whatever it holds
// meanwhile. Scopes end in the reverse order of their start, as locals do.
class GCLocalRoot {
public:
    explicit GCLocalRoot(const RValue* value) { GC_PushLocalRoot(reinterpret_cast<uintptr_t>(value)); }
    explicit GCLocalRoot(ZyObjectBase* const* object) { GC_PushLocalRoot(reinterpret_cast<uintptr_t>(object) | 1); }
    template <class T>
    explicit GCLocalRoot(T* const* object)
        : GCLocalRoot(reinterpret_cast<ZyObjectBase* const*>(object))
    {
        static_assert(std::is_base_of_v<ZyObjectBase, T>);
    }
    ~GCLocalRoot() { t_GCLocalRoots.count--; }
    GCLocalRoot(const GCLocalRoot&) = delete;
    GCLocalRoot& operator=(const GCLocalRoot&) = delete;
};
