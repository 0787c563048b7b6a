// ZyObjectBase: the base record of every script-visible object (structs, methods, arrays, instances).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/hash_map.h"

struct RValue;
class ZyObjectBase;
class CWeakRef;
struct GCDeferredRelease;

// Object kinds; the kind also picks the object's pool.
enum ZyObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_TWO_SLOT = 2,
    OBJECT_KIND_SCRIPTREF = 3,
    OBJECT_KIND_ACCESSOR = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_COUNT = 21,
};

enum ZyObjectFlags : uint32_t {
    OBJECT_FLAG_EXTENSIBLE = 0x1,
    OBJECT_FLAG_DISPOSED = 0x2,
    OBJECT_FLAG_CONSTRUCTOR = 0x4,
    OBJECT_FLAG_CLASS_FIXED = 0x8,
    OBJECT_FLAG_QUEUED = 0x10,
    // An instance whose builtin-variable accessors are not yet in its property map: they are entered
    // (Object_Properties) before anything reads or changes the map.
    OBJECT_FLAG_ACCESSORS_PENDING = 0x20,
};

// User variable ids start here; slot arrays hold ids from this one upwards.
constexpr int32_t OBJECT_FIRST_SLOT_ID = 100000;

// The object model's per-object operations (read, delete and define by name).
typedef void (*ZyGetOwnHook)(ZyObjectBase* object, RValue* out, const char* name);
typedef void (*ZyDeleteHook)(ZyObjectBase* object, RValue* out, const char* name, bool strict);
typedef int (*ZyDefineOwnHook)(ZyObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject);
// The object's primitive for a kind hint (number conversion): 0 with it in out, 1 when it has none,
// 2 when a method it called threw. Instances give their id; the script-object runtime's objects
// their default value.
typedef int (*ZyPrimitiveHook)(ZyObjectBase* object, RValue* out, int hint);

// Compiled-form accessor halves, as compiled game functions take them.
class CInstance;
typedef void (*ZyAccessorFunction)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

// A row of accessors a prototype gets from SetupPrototype.
struct ZyAccessorRow {
    const char* name;
    ZyAccessorFunction getter;
    ZyAccessorFunction setter;
};

using ZyPropertyMap = CHashMapIntToCell;

// Has neither data nor virtual operations.
class CInstanceBase {
};

class ZyObjectBase : public CInstanceBase {
public:
    // The virtual operations keep their slot order (destructor, LookupSlot, LookupSlotForWrite, Mark,
    // MarkSelf, MarkChildren, Free, ThreadFree, PreFree, PrefetchEnd), so the first groups follow that order.

    // object_base.cpp
    ZyObjectBase(uint32_t slotCount, int32_t defaultKind);
    virtual ~ZyObjectBase();

    // property_map.cpp
    virtual RValue* LookupSlot(int32_t id);
    virtual RValue* LookupSlotForWrite(int32_t id);
    RValue* GetOrAddSlot(int32_t id);
    RValue* FindSlot(int32_t id);

    // gc_mark.cpp
    virtual bool Mark(uint32_t* bitmap, int32_t bitCount);
    virtual bool MarkSelf(uint32_t* bitmap, int32_t bitCount);
    virtual void MarkChildren(uint32_t* bitmap, int32_t bitCount);

    // object_base.cpp
    virtual void Free(bool keepSmallMap);
    virtual void ThreadFree(bool keepSmallMap, GCDeferredRelease* record);
    virtual void PreFree();
    // Asks for the memory that freeing the object reads beyond its first two lines (which the asker
    // has), so a sweep can start it ahead of the free.
    virtual void PrefetchEnd() const;
    // Objects live in memory-manager blocks.
    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ZyObjectBase* Alloc(uint32_t slotCount, int32_t defaultKind, int32_t objectKind, bool makeSlots);
    static void Destroy(ZyObjectBase* object, bool keepSmallMap);
    // Destroy without the "dispose" call: the collection has already called it.
    static void DestroyWithoutDispose(ZyObjectBase* object, bool keepSmallMap);
    static void FreeSlots(ZyObjectBase* object, bool keepSmallMap, GCDeferredRelease* record);
    static void FreePools();
    void AddWeakRef(CWeakRef* weak);
    // Only the first call takes effect; a null object is ignored.
    static void SetClassName(ZyObjectBase* object, const char* name);

    // gc_thread.cpp
    // The collector thread's free: storage that is safe to reuse only after the merge waits on the
    // thread's chains, and every release that would race the main thread is deferred to the record.
    static void ThreadFreeObject(ZyObjectBase* object, bool keepSmallMap, GCDeferredRelease* record);

    // object_members.cpp
    bool HasProperty(const char* name);
    RValue* FindValue(const char* name);
    RValue* FindOrAddValue(const char* name);
    void AddObject(const char* name, ZyObjectBase* object, uint32_t attributes);
    void AddBool(const char* name, bool value, uint32_t attributes);
    void AddInt(const char* name, int value, uint32_t attributes);
    void AddReal(const char* name, double value, uint32_t attributes);
    void AddInt64(const char* name, int64_t value, uint32_t attributes);
    void AddString(const char* name, const char* text, uint32_t attributes);
    void AddPtr(const char* name, void* pointer, uint32_t attributes);
    void AddNull(const char* name, uint32_t attributes);
    void AddValue(const char* name, const RValue* value, uint32_t attributes);
    void AddAccessor(const char* name, bool withoutOwner, ZyAccessorFunction getter, ZyAccessorFunction setter,
                     uint32_t attributes);
    static void SetupPrototype(ZyObjectBase* object, ZyObjectBase** holder, const char* className,
                               const char* prototypeClassName, const ZyAccessorRow* rows, int rowCount);
    void CopyProperties(ZyObjectBase* source);

    // value_text.cpp
    // The builtin-form "toString" of engine prototypes: "{ name : value, ... }" over self and its chain.
    static void PrototypeToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

    // object_base.h
    static ZyObjectBase* GetPrototype(const ZyObjectBase* object) { return object->m_prototype; }
    static void SetPrototype(ZyObjectBase* object, ZyObjectBase* prototype) { object->m_prototype = prototype; }
    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // Fields. What ending an object reads and writes (its slots, map, weak references, collector slot and
    // flags) comes first, in the table pointer's cache line and the next, so that the passes that end
    // thousands of instances touch those two lines of the base and no third.
    RValue* m_slots = nullptr;
    ZyPropertyMap* m_propertyMap = nullptr;
    ZyObjectBase* m_prototype = nullptr;
    const char* m_className = nullptr;
    void* m_pattern = nullptr;
    void* m_patternExtra = nullptr;
    CWeakRef** m_weakList = nullptr;
    uint32_t m_weakCount = 0;
    uint32_t m_slotCount;
    uint32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t m_slotCapacity;
    uint32_t m_slotBase = 0;
    int32_t m_generation = 0;
    int32_t m_collectorSlot = -1;
    int32_t m_objectKind = OBJECT_KIND_STRUCT;
    // Slot numbers (ids less the first user id) below this one that the slot array takes when first
    // read or written (an instance's variables of the whole game): the array then holds the window of
    // numbers from m_slotBase on that the object has reached, entry i being number m_slotBase + i.
    uint32_t m_slotLimit = 0;
    int32_t m_defaultKind;
    uint32_t m_markStamp = 0;
    uint32_t m_birthEpoch;
    // Function objects that took this locals object as their captured scope.
    uint32_t m_captureCount = 0;
    int32_t m_mapCounter = 0;
    // The element store of an Array or arguments object, for reads without a map search; its
    // reserved cell keeps it alive (PropertyMap_SetReservedObject sets both).
    ZyObjectBase* m_elements = nullptr;
    ZyObjectBase* m_poolNext = nullptr;
    void* m_secondLink = nullptr;
    ZyObjectBase* m_scopeParent = nullptr;
    ZyGetOwnHook m_getHook = nullptr;
    ZyDeleteHook m_deleteHook = nullptr;
    ZyDefineOwnHook m_putHook = nullptr;
    ZyPrimitiveHook m_primitiveHook = nullptr;
};

// One list head per object kind; only kinds 0, 2 and 4 are ever parked here.
extern ZyObjectBase* g_ObjectPools[OBJECT_KIND_COUNT];
