// Arrays: creation, copy-on-write copies, growth, and their collector hooks.
#include "core/array.h"

#include <cstring>

#include "core/gc.h"
#include "core/gc_deferred.h"
#include "core/gc_mark.h"
#include "core/gc_table.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

// Creates script arrays, copies them when a shared one is written, grows their item block and
// gives the collector its mark and teardown hooks. A write goes through CopyOnWrite, which
// compares the array's owner with the current owner id and may swap a copy into the value.
// Teardown runs through Free, possibly after ReleaseHeld, or through ThreadFree, which can pass
// work to a deferred-release record. Releasing elements ahead of the destructor goes with setting
// the length to 0, so the destructor does not release them again.
int64_t g_CurrentArrayOwner;

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : ZyObjectBase(0, VALUE_UNSET)
{
    m_objectKind = OBJECT_KIND_ARRAY;
}

static void ArrayRecord_ReleaseElements(RefDynamicArrayOfRValue* array)
{
    for (int32_t i = 0; i < array->m_length; i++)
        RValue_Release(&array->m_items[i]);
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue()
{
    ArrayRecord_ReleaseElements(this);
    MemoryManager::Free(m_items);
    m_items = nullptr;
    m_length = 0;
    m_itemCapacity = 0;
}

RefDynamicArrayOfRValue* RefDynamicArrayOfRValue::Create()
{
    RefDynamicArrayOfRValue* array = new RefDynamicArrayOfRValue();
    GC_RegisterNew(array);
    return array;
}

RefDynamicArrayOfRValue* RefDynamicArrayOfRValue::Copy(RefDynamicArrayOfRValue* array, int64_t owner)
{
    RefDynamicArrayOfRValue* copy = Create();
    copy->m_owner = owner;
    if (array->m_length > 0 && Grow(copy, array->m_length)) {
        // With the copy on top of the context stack, a barrier that asks for the context while
        // elements are filled in finds the copy as their container.
        GC_PushContext(copy);
        for (int32_t i = 0; i < array->m_length; i++)
            RValue_InitCopy(&copy->m_items[i], &array->m_items[i]);
        GC_PopContext(1);
    }
    DecRef(array);
    return copy;
}

RefDynamicArrayOfRValue* RefDynamicArrayOfRValue::CopyOnWrite(RValue* value)
{
    RefDynamicArrayOfRValue* array = value->arr;
    // Both tests must hold. With owner 7, count 2 and current id 9, the value gets a copy with
    // owner 9 and count 1, and the old array drops to 1.
    if (array->m_owner != g_CurrentArrayOwner && array->m_refCount != 1) {
        array = Copy(array, g_CurrentArrayOwner);
        value->arr = array;
        GC_WriteBarrier(GC_ContextTop(), array);
    }
    SetOwnerIfNone(array);
    return array;
}

bool RefDynamicArrayOfRValue::Grow(RefDynamicArrayOfRValue* array, int64_t length)
{
    if (length <= array->m_length)
        return true;
    if (length > INT32_MAX)
        return false;
    if (length > array->m_itemCapacity) {
        // Spare room keeps one-at-a-time growth linear; scripts only ever see the length.
        int64_t capacity = array->m_itemCapacity + array->m_itemCapacity / 2;
        // Capacity 8 and length 9 give 12. Capacity 1 and length 2 give 2, since half of 1 rounds
        // down to 0.
        if (capacity < length)
            capacity = length;
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        size_t bytes = sizeof(RValue) * size_t(capacity);
        void* items = array->m_items ? MemoryManager::ReAlloc(array->m_items, bytes, __FILE__, __LINE__)
                                     : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
        if (!items)
            return false;
        array->m_items = static_cast<RValue*>(items);
        array->m_itemCapacity = capacity;
    }
    // A zero element is the number 0.
    std::memset(static_cast<void*>(array->m_items + array->m_length), 0,
                sizeof(RValue) * size_t(length - array->m_length));
    // The length moves only after the new slots are zeroed, because marking and release walk
    // everything below it.
    array->m_length = int32_t(length);
    return true;
}

bool RefDynamicArrayOfRValue::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (int32_t i = 0; i < m_length; i++)
        GC_QueueValue(&m_items[i]);
    return true;
}

void RefDynamicArrayOfRValue::ReleaseHeld(RefDynamicArrayOfRValue* array)
{
    FreeSlots(array, false, nullptr);
    ArrayRecord_ReleaseElements(array);
    // The item block stays allocated until the destructor frees it.
    array->m_length = 0;
}

void RefDynamicArrayOfRValue::Free(bool keepSmallMap)
{
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void RefDynamicArrayOfRValue::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    if (!record) {
        ArrayRecord_ReleaseElements(this);
        m_length = 0;
        delete this;
        return;
    }
    // Elements that must wait move into the record and the others are released now. The length is
    // 0 before the array itself is added, so its later destruction only has the block to free.
    for (int32_t i = 0; i < m_length; i++) {
        RValue* element = &m_items[i];
        if (GCDeferredRelease_MustDefer(element))
            GCDeferredRelease_AddValue(record, element, false);
        else
            RValue_Release(element);
    }
    m_length = 0;
    GCDeferredRelease_AddArray(record, this);
}
