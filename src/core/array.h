// RefDynamicArrayOfRValue: the shared script array, its reference count and copy-on-write owner.
#pragma once
#include <cstdint>

#include "core/object_base.h"
#include "core/value_thread.h"

struct RValue;

// The id of the running code that decides copy-on-write; 0 = none.
extern int64_t g_CurrentArrayOwner;

constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 0x1;

// Its count only steers copy-on-write: the array's memory belongs to the collector, never to values.
class RefDynamicArrayOfRValue : public ZyObjectBase {
public:
    // Unregistered; Create and Copy make the arrays the collector owns.
    RefDynamicArrayOfRValue();
    ~RefDynamicArrayOfRValue() override;

    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;

    int32_t m_refCount = 1;
    uint32_t m_arrayFlags = 0;
    RValue* m_items = nullptr;
    int64_t m_owner = 0;
    uint32_t m_visitMark = 0;
    int32_t m_length = 0;
    int64_t m_itemCapacity = 0; // elements the items block holds; those past the length are zero

    // Count 1, no owner, registered with the collector.
    static RefDynamicArrayOfRValue* Create();
    // Lets go of what the array holds (its elements and own members) and keeps the array: a sweep
    // ends what every dead array holds before it deletes any of them.
    static void ReleaseHeld(RefDynamicArrayOfRValue* array);
    // A mutable count-1 copy for `owner`; the source loses the reference the copy replaces.
    static RefDynamicArrayOfRValue* Copy(RefDynamicArrayOfRValue* array, int64_t owner);
    // The copy-on-write rule for a write through `value` (an array value): the array to write into,
    // which is a copy for the current owner when the array is shared and owned by other code.
    static RefDynamicArrayOfRValue* CopyOnWrite(RValue* value);
    // Makes the length at least `length`, new elements reading as the number 0. False, changing
    // nothing, when the length is beyond int32 or the items block cannot grow.
    static bool Grow(RefDynamicArrayOfRValue* array, int64_t length);

    static int32_t IncRef(RefDynamicArrayOfRValue* array)
    {
        ValueThread_CheckCountChange();
        return ++array->m_refCount;
    }
    static int32_t DecRef(RefDynamicArrayOfRValue* array)
    {
        ValueThread_CheckCountChange();
        return --array->m_refCount;
    }
    static void SetOwnerIfNone(RefDynamicArrayOfRValue* array)
    {
        if (array->m_owner == 0)
            array->m_owner = g_CurrentArrayOwner;
    }
    static int32_t Length(const RefDynamicArrayOfRValue* array) { return array->m_length; }
    // Unchecked; defined beside RValue in core/rvalue.h.
    static RValue* ElementAt(RefDynamicArrayOfRValue* array, int32_t index);
    static int32_t RefCount(const RefDynamicArrayOfRValue* array) { return array->m_refCount; }
    static int64_t Owner(const RefDynamicArrayOfRValue* array) { return array->m_owner; }
    static bool IsImmutable(const RefDynamicArrayOfRValue* array) { return (array->m_arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0; }
};
