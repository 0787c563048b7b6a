// RefDynamicArrayOfRValue: the shared script array, its reference count and copy-on-write owner.
#pragma once
#include <cstdint>

#include "core/object_base.h"
#include "core/value_thread.h"

struct RValue;

// The id of the running code that decides copy-on-write; 0 = none.
extern int64_t g_CurrentArrayOwner;

// Its count only steers copy-on-write: the array's memory belongs to the collector, never to values.
class RefDynamicArrayOfRValue : public ZyObjectBase {
public:
    RefDynamicArrayOfRValue();

    int32_t m_refCount = 1;
    RValue* m_items = nullptr;
    int64_t m_owner = 0;
    int32_t m_length = 0;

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
};
