// The collector's face: what the rest of the runtime calls, the interpreter's marking of what running
// code holds among it. The gc_*.h headers are its insides.
#pragma once
#include <cstdint>
#include <type_traits>

#include "core/gc_state.h"
#include "core/hash_map.h"
#include "core/object_base.h"

struct RValue;
struct GCObjectList;
class CInstance;

// ---- Write barrier and the context stack of objects being written into.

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
    // Inline while the stack has room: builtin calls open one around every call.
    explicit GCContextScope(ZyObjectBase* object)
    {
        GCContextStack& s = g_GCContextStack;
        if (s.count < s.capacity)
            s.objects[s.count++] = object;
        else
            GC_PushContext(object);
    }
    ~GCContextScope()
    {
        GCContextStack& s = g_GCContextStack;
        if (s.count > 0)
            s.count--;
    }
    GCContextScope(const GCContextScope&) = delete;
    GCContextScope& operator=(const GCContextScope&) = delete;
};

inline ZyObjectBase* GC_ContextTop()
{
    const GCContextStack& s = g_GCContextStack;
    return s.count > 0 ? s.objects[s.count - 1] : nullptr;
}

// ---- Registration and marking of objects and values.

// GCObjectTable: every collectable object numbered by its collector slot, with free-slot reuse.
struct GCObjectTable {
    ZyObjectBase** objects; // null entries are free
    int32_t capacity;
    int32_t liveCount;
    int32_t cursor;         // where the next search for a free entry starts
    int32_t* freeIndices;   // a stack; the top is the next candidate
    int32_t freeCount;
};

// The table of every collectable object, numbered by collector slot.
extern GCObjectTable g_GCObjectTable;
// Registers a newly made object: its slot, the generation for new objects, its birth epoch, and the
// generation's slot range widened to it.
void GC_RegisterNew(ZyObjectBase* object);
// Empties the object's entry (when it holds one) and makes the index reusable; the object keeps its slot field.
void GC_ReleaseSlot(GCObjectTable* table, ZyObjectBase* object);
void GC_QueueObject(ZyObjectBase* object, bool root);
// Only arrays, structs or methods and accessors with an object are queued.
void GC_QueueValue(const RValue* value);
// The object of a value (struct, method, accessor or array) as a root; other values hold none.
void GC_QueueRootValue(const RValue* value);
// Queues as roots what running code holds outside the object graph, at every collection step so that
// a collection may run at any allocation: every run's stack items, arguments, frames' locals, selves
// and saved prototypes; the living for-in iterators' objects; the pending script exception. The
// interpreter defines it (vm/vm_roots.cpp).
void VM_MarkRoots();
// For a struct, method or accessor value: its object's MarkSelf.
void RValue_MarkObjectSelf(const RValue* value, uint32_t* bitmap, int32_t bitCount);
// For a struct, method or accessor value: its object appended to the list.
void RValue_CollectObject(const RValue* value, GCObjectList* list);

// ---- Native locals as roots: what native code holds across an allocation before anything in the
// object graph holds it. Compiled game code holds every value it owns through these.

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

// ---- Generations.

using GCObjectSet = CHashMapPointerSet<ZyObjectBase>;

// GCGeneration: one of the five collector generations, its remembered set, extra roots and slot range.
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

// ---- Roots: the objects that nothing in the object graph holds but that must live.

class GCObjectContainer : public ZyObjectBase {
public:
    // Registers with the collector in the generation for new objects.
    explicit GCObjectContainer(uint32_t slotCount);
    ~GCObjectContainer() override;

    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    GCObjectSet* m_objects;
    // Listed roots, apart from the set: rooting and unrooting the instances a room makes and ends by the
    // thousand each step is an append and a store, each entry knowing its place (m_places[i] points at
    // where its owner keeps i). A removal leaves a null hole rather than moving the last entry, whose
    // owner's record would be written, cold, for every removal; holes are packed when the list is full.
    ZyObjectBase** m_instances = nullptr;
    int32_t** m_places = nullptr;
    int32_t m_instanceCount = 0;     // listed objects
    int32_t m_instanceEnd = 0;       // entries in use, holes included
    int32_t m_instanceCapacity = 0;
};

// Made by the game-data loader; null before it and after the globals are released.
extern GCObjectContainer* g_GCRootContainer;

void GC_AddRoot(ZyObjectBase* object);
void GC_RemoveRoot(ZyObjectBase* object);
// A root in the container's list rather than its set, for objects made and ended by the thousand
// (instances): *place is the owner's record of where it stands, -1 when not listed. Adding an object
// already at *place does nothing; removing one not there does nothing. Nothing without a container.
void GC_AddListedRoot(ZyObjectBase* object, int32_t* place);
void GC_RemoveListedRoot(ZyObjectBase* object, int32_t* place);

// The objects the runtime holds outside the object graph, one per holder; every collection step counts
// them among the extra roots of the generation it collects. Null is none.
enum GCHeldObject : int32_t { GC_HELD_LAYER_SCRIPT, GC_HELD_ROOM, GC_HELD_DEBUGGER, GC_HELD_COUNT };
void GC_SetHeldObject(GCHeldObject holder, ZyObjectBase* object);
ZyObjectBase* GC_HeldObject(GCHeldObject holder);

// ---- Collections.

struct GCSettings {
    bool autoCollect;          // GC_Collect works each step only while set
    bool forceRequest;         // the next GC_Collect runs a complete collection
    int32_t nextTarget;
    int64_t sliceBudget;       // µs of marking per step
    int32_t collectionCount;
    int32_t lastCollected;
    bool finishedThisStep;
    int32_t previousLiveCount; // -1 before the first step
    float allocationRate;
    bool freeMode;             // the collector thread frees the dead
    bool freeModeRequested;    // takes effect when marking completes
};

extern GCSettings g_GCSettings;

constexpr int64_t GC_DEFAULT_SLICE_BUDGET = 100;

// -1: the per-step call; 0..4: a complete collection of that generation now.
void GC_Collect(int32_t target);
// A complete collection of generation 4 even while auto collect is off; nothing under "-headless".
void GC_CollectAll();
void GC_Reset();
// Forgets the global object, the root container and the runtime's shared prototypes; calls no "dispose".
void GC_ReleaseGlobals();

// What gc_collect asks for: a complete collection of generation 3 at the next step.
void GC_RequestCollect();
// Negative budgets are stored as 0.
void GC_SetSliceBudget(int64_t microseconds);
// Sets both the mode in force and the requested one.
void GC_SetFreeMode(bool on);
// What "MultithreadGCOn" and "MultithreadGCOff" ask for; it takes effect when marking completes.
void GC_RequestFreeMode(bool on);

// The collector's script controls: collect now, switch on and off, the per-step budget and statistics.
#define GC_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

GC_BUILTIN(F_GcCollect);
GC_BUILTIN(F_GcEnable);
GC_BUILTIN(F_GcIsEnabled);
GC_BUILTIN(F_GcGetStats);
GC_BUILTIN(F_GcTargetFrameTime);
GC_BUILTIN(F_GcGetTargetFrameTime);

#undef GC_BUILTIN

// ---- The collector thread "GC Thread", which frees the dead in free mode.

// Starts "GC Thread" once; when it cannot start, logs it and turns free mode off. Registers an exit
// hook that waits for the batch out, merges it, stops the worker and joins it.
void GC_StartThread();
bool GC_ThreadStarted();
// Spins until the thread has finished its batch.
void GC_WaitForThread();
// Main thread, after a wait: pools get the thread's chains, deferred values and arrays are released.
void GC_MergeThreadResults();
// What a tick of the frame timer calls with the measured frame rate.
void GC_PublishFrameRate(double fps);
