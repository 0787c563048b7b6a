// CDS_Container and DS_GCProxy: what the six containers share: allocation, storage rules, collector proxy.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/object_model.h"
#include "core/rvalue.h"

// Container kind codes; also the ds_exists kind numbers and a proxy's container kind.
enum DsKind : int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// Kind-word marks: the stored number is the index of a nested map (bit 31) or list (bit 30).
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;

class CDS_Container;

// Visits one held value; the collector's marking and the proxy's Mark use it.
typedef void (*DsValueVisitor)(RValue* value, void* context);

// The collector-visible stand-in through which arrays and structs inside a container stay reachable.
// Registered with the collector and kept as a root until its container detaches it; the collector frees it.
class DS_GCProxy : public ZyObjectBase {
public:
    DS_GCProxy(int32_t kind, CDS_Container* container);

    // Queues every held value on the gray list when the proxy is newly marked.
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    // Every value the container holds for the collector, over the ranges of its kind; nothing once detached.
    void VisitHeld(DsValueVisitor visit, void* context);

    int32_t m_containerKind; // -1 once detached
    CDS_Container* m_container;
};

class CDS_Container {
public:
    explicit CDS_Container(int32_t kind) : m_kind(kind), m_serial(NextSerial()) {}
    virtual ~CDS_Container();
    CDS_Container(const CDS_Container&) = delete;
    CDS_Container& operator=(const CDS_Container&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Every held value the collector must see: list and stack [0, count), queue every slot of its
    // capacity, grid every cell, priority every value and priority slot, map every key and value.
    virtual void VisitHeld(DsValueVisitor visit, void* context) = 0;

    // Makes the proxy the first time an array, struct or accessor is stored.
    void ProxyTrigger(const RValue* value)
    {
        if (!m_proxy && DsValue_IsCollected(value))
            MakeProxy();
    }
    // A copy of a container with a proxy gets one.
    void ProxyFrom(const CDS_Container* source)
    {
        if (!m_proxy && source->m_proxy)
            MakeProxy();
    }
    void MakeProxy();
    // The proxy becomes kind -1, stops being a root and is forgotten; the collector frees it.
    void DetachProxy();
    // Copy's slot arrays: every old slot released, the array resized to the source's capacity and each
    // source slot stored, in this container's store context.
    void CopySlots(RValue** slots, int32_t* capacity, const RValue* source, int32_t sourceCapacity);
    // Asks every held value's object to mark itself, over the VisitHeld ranges.
    void ThreadMark(uint32_t* bitmap, int32_t bitCount);

    static bool DsValue_IsCollected(const RValue* value)
    {
        uint32_t kind = RValue_Kind(value);
        return kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
    }

    // Process-wide, never reused: tells a container from a later one in the same slot and memory.
    static uint64_t NextSerial();

    int32_t m_kind;
    uint64_t m_serial;
    DS_GCProxy* m_proxy = nullptr;
    // Nested-destruction guard (lists and maps): the stamp of the last clearing that reached it.
    int32_t m_stamp = 0;
};

// The list and the stack: items [0, count) of a slot array.
class CDS_SlotArray : public CDS_Container {
public:
    explicit CDS_SlotArray(int32_t kind) : CDS_Container(kind) {}
    virtual void Clear() = 0;
    int32_t Size() const { return m_count; }
    void VisitHeld(DsValueVisitor visit, void* context) override;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;

protected:
    // Copy: a null source clears, the container itself changes nothing.
    void CopySlotsFrom(const CDS_SlotArray* source);
};

// The start of every slot container's Copy: false when nothing is left to do (a copy onto itself changes
// nothing, a null source clears); otherwise a proxy is made when the source has one.
template <class Container>
bool DsCopy_Begin(Container* self, const Container* source)
{
    if (source == self)
        return false;
    if (!source) {
        self->Clear();
        return false;
    }
    self->ProxyFrom(source);
    return true;
}

// Runs the stores of a scope with the container's proxy (or null) as the collector context.
class DsStoreContext : public GCContextScope {
public:
    explicit DsStoreContext(const CDS_Container* container) : GCContextScope(container->m_proxy) {}
};

// A counted copy of a value that may live in slots about to move or be reallocated; an owned
// pointer stays owned by wherever it is stored, never by the copy.
class DsHeldValue {
public:
    explicit DsHeldValue(const RValue* value) { RValue_InitCopy(&v, value); }
    ~DsHeldValue()
    {
        if (RValue_Kind(&v) != VALUE_PTR)
            RValue_Release(&v);
    }
    DsHeldValue(const DsHeldValue&) = delete;
    DsHeldValue& operator=(const DsHeldValue&) = delete;
    RValue v;
};

// Releases the slot's old content, then copies the value in, marks included; safe when the value
// lives in the slot's own container.
void DsSlot_Store(RValue* slot, const RValue* value);

inline void DsSlot_SetZero(RValue* slot)
{
    slot->v64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

// Slot arrays of the containers: memory-manager blocks, growth zero-filled (the number 0).
// A count of 0 or less frees the array and gives null.
RValue* DsSlots_Resize(RValue* slots, int64_t count);
void DsSlots_Free(RValue* slots);
void DsSlots_ReleaseRange(RValue* slots, int64_t count);
// A copy of a slot array: every old slot released first (so nothing past the source's length keeps a
// reference), the array resized to sourceCount, each source slot stored. Runs in the caller's store context.
RValue* DsSlots_CopyFrom(RValue* slots, int64_t oldCount, const RValue* source, int64_t sourceCount);
