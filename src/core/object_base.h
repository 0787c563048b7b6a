// ZyObjectBase: the base record of every script-visible object (structs, methods, arrays, instances).
#pragma once
#include <cstdint>

struct RValue;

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
};

// Has neither data nor virtual operations.
class CInstanceBase {
};

// Only the fields so far; the property map, pools and collector operations build on them.
class ZyObjectBase : public CInstanceBase {
public:
    ZyObjectBase(uint32_t slotCount, int32_t defaultKind);
    virtual ~ZyObjectBase() = default;

    RValue* m_slots = nullptr;
    ZyObjectBase* m_poolNext = nullptr;
    void* m_secondLink = nullptr;
    ZyObjectBase* m_prototype = nullptr;
    void* m_pattern = nullptr;
    void* m_patternExtra = nullptr;
    const char* m_className = nullptr;
    void* m_getHook = nullptr;
    void* m_deleteHook = nullptr;
    void* m_putHook = nullptr;
    void* m_propertyMap = nullptr;
    void* m_weakList = nullptr;
    uint32_t m_weakCount = 0;
    uint32_t m_slotCount;
    uint32_t m_flags = 1;
    uint32_t m_slotCapacity;
    uint32_t m_reserved = 0;
    uint32_t m_markStamp = 0;
    int32_t m_generation = 0;
    uint32_t m_birthEpoch = 0;
    int32_t m_collectorSlot = -1;
    int32_t m_objectKind = OBJECT_KIND_STRUCT;
    int32_t m_defaultKind;
    int32_t m_mapCounter = 0;
};

inline ZyObjectBase::ZyObjectBase(uint32_t slotCount, int32_t defaultKind)
    : m_slotCount(slotCount), m_slotCapacity(slotCount), m_defaultKind(defaultKind)
{
}
