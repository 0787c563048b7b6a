// The object base's life cycle: construction, allocation from the kind pools, freeing and destruction.
#include "core/object_base.h"

#include "core/function_object.h"
#include "core/gc_deferred.h"
#include "core/gc_generation.h"
#include "core/gc_mark.h"
#include "core/gc_state.h"
#include "core/gc_table.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/property_map.h"
#include "core/regexp_pattern.h"

ZyObjectBase* g_ObjectPools[OBJECT_KIND_COUNT];

ZyObjectBase::ZyObjectBase(uint32_t slotCount, int32_t defaultKind)
    : m_slotCount(slotCount), m_slotCapacity(slotCount), m_defaultKind(defaultKind), m_birthEpoch(g_GCState.epoch)
{
}

void* ZyObjectBase::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void ZyObjectBase::operator delete(void* block)
{
    MemoryManager::Free(block);
}

static void ObjectBase_ReleasePattern(ZyObjectBase* object)
{
    if (object->m_pattern || object->m_patternExtra)
        RegExpPattern_Free(object->m_pattern, object->m_patternExtra);
    object->m_pattern = nullptr;
    object->m_patternExtra = nullptr;
}

ZyObjectBase::~ZyObjectBase()
{
    // Clear the weak references first: one read after this would hand out freed memory.
    PreFree();
    // Nothing left to free when the object's own Free ran first, as a collected one's does.
    if (m_slots || m_propertyMap)
        FreeSlots(this, false, nullptr);
    ObjectBase_ReleasePattern(this);
}

static bool Kind_IsPooled(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_TWO_SLOT || kind == OBJECT_KIND_ACCESSOR;
}

static void Slots_SetKind(ZyObjectBase* object, uint32_t from, uint32_t to)
{
    if (object->m_defaultKind == VALUE_UNDEFINED)
        return;
    for (uint32_t i = from; i < to; i++)
        object->m_slots[i].kind = uint32_t(object->m_defaultKind);
}

ZyObjectBase* ZyObjectBase::Alloc(uint32_t slotCount, int32_t defaultKind, int32_t objectKind, bool makeSlots)
{
    ZyObjectBase* object = g_ObjectPools[objectKind];
    if (object) {
        g_ObjectPools[objectKind] = object->m_poolNext;
        if (object->m_slotCapacity < slotCount) {
            object->m_slotCapacity = slotCount;
            if (makeSlots && object->m_slots)
                object->m_slots = static_cast<RValue*>(
                    MemoryManager::ReAlloc(object->m_slots, sizeof(RValue) * size_t(slotCount), __FILE__, __LINE__));
        }
        object->m_slotCount = slotCount;
        object->m_defaultKind = defaultKind;
        object->m_objectKind = objectKind;
        object->m_poolNext = nullptr;
        object->m_secondLink = nullptr;
        object->m_prototype = nullptr;
        // A recycled object must look like a new one to the object model.
        object->m_scopeParent = nullptr;
        object->m_getHook = nullptr;
        object->m_deleteHook = nullptr;
        object->m_putHook = nullptr;
        object->m_primitiveHook = nullptr;
        object->m_elements = nullptr;
        object->m_captureCount = 0;
        if (object->m_slots)
            Slots_SetKind(object, 0, slotCount);
    } else {
        object = new ZyObjectBase(slotCount, defaultKind);
        object->m_objectKind = objectKind;
    }
    if (makeSlots && !object->m_slots) {
        object->m_slots = static_cast<RValue*>(
            MemoryManager::Alloc(sizeof(RValue) * size_t(slotCount), __FILE__, __LINE__, true));
        object->m_slotCapacity = slotCount;
        Slots_SetKind(object, 0, slotCount);
    }
    GC_RegisterNew(object);
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    return object;
}

// The "dispose" member of a struct ends up called once: the flag is set before the call, so a
// dispose that throws or keeps the object alive is not called again by a later end.
static bool ObjectBase_CallDispose(ZyObjectBase* object)
{
    if (object->m_objectKind != OBJECT_KIND_STRUCT || object->m_slots || (object->m_flags & OBJECT_FLAG_DISPOSED))
        return false;
    RValue dispose;
    JS_GetProperty(object, &dispose, "dispose");
    if (RValue_Kind(&dispose) != VALUE_OBJECT || !JS_IsCallable(&dispose))
        return false;
    object->m_flags |= OBJECT_FLAG_DISPOSED;
    RValue result = RValue{{0}, 0, VALUE_UNDEFINED};
    FunctionObject_Call(dispose.obj, object, object, &result, 0, nullptr, true);
    RValue_Release(&result);
    return true;
}

void ZyObjectBase::Destroy(ZyObjectBase* object, bool keepSmallMap)
{
    if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) {
        GC_ReleaseSlot(&g_GCObjectTable, object);
        object->PreFree();
        delete object;
        return;
    }
    // The object stays registered while its dispose runs; it is ended by a later collection or Destroy.
    if (ObjectBase_CallDispose(object))
        return;
    DestroyWithoutDispose(object, keepSmallMap);
}

void ZyObjectBase::DestroyWithoutDispose(ZyObjectBase* object, bool keepSmallMap)
{
    if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) {
        Destroy(object, keepSmallMap);
        return;
    }
    // A rooted object queued by a collection in progress would be read again from the gray list.
    if (object->m_flags & OBJECT_FLAG_QUEUED)
        GC_UnqueueObject(object);
    if (object->m_collectorSlot >= 0) {
        GC_ReleaseSlot(&g_GCObjectTable, object);
        object->m_collectorSlot = -1;
        object->m_generation = 0;
    }
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t kind = object->m_objectKind;
    object->Free(keepSmallMap);
    if (Kind_IsPooled(kind)) {
        object->m_poolNext = g_ObjectPools[kind];
        object->m_secondLink = nullptr;
        g_ObjectPools[kind] = object;
    }
}

// Releases a value now, or leaves it to the main thread's merge when its release is not safe here.
static bool Value_ReleaseOrDefer(RValue* value, GCDeferredRelease* record, bool isCell)
{
    if (record && GCDeferredRelease_MustDefer(value)) {
        GCDeferredRelease_AddValue(record, value, isCell);
        return true;
    }
    RValue_Release(value);
    return false;
}

void ObjectBase_ReleaseMap(ZyObjectBase* object, bool keepSmallMap, GCDeferredRelease* record)
{
    object->m_flags &= ~uint32_t(OBJECT_FLAG_ACCESSORS_PENDING); // they go with the rest
    ZyPropertyMap* map = object->m_propertyMap;
    if (!map)
        return;
    for (int32_t i = 0; i < map->m_capacity; i++) {
        ZyPropertyMap::Element& e = map->m_entries[i];
        if (e.hash == 0)
            continue;
        RValue* cell = e.value;
        if (keepSmallMap) {
            e = ZyPropertyMap::Element{};
            map->m_count--;
        }
        if (Value_ReleaseOrDefer(cell, record, true))
            continue;
        if (record)
            GCDeferredRelease_AddCell(record, cell);
        else
            PropertyCell_Recycle(cell);
    }
    if (!keepSmallMap || map->m_capacity > PROPERTY_MAP_INITIAL_CAPACITY) {
        PropertyMap_Free(map);
        object->m_propertyMap = nullptr;
    }
}

void ZyObjectBase::FreeSlots(ZyObjectBase* object, bool keepSmallMap, GCDeferredRelease* record)
{
    if (object->m_slots) {
        // The entries go with the array: only what they hold is let go, nothing is written back.
        bool deferred = false;
        for (uint32_t i = 0; i < object->m_slotCount; i++) {
            RValue* slot = &object->m_slots[i];
            if (!RValue_KindHasRelease(slot->kind))
                continue;
            if (record && GCDeferredRelease_MustDefer(slot))
                deferred |= Value_ReleaseOrDefer(slot, record, false);
            else
                RValue_ReleaseContent(slot);
        }
        // A slot array whose entries wait for the merge lives until the merge has released them.
        if (deferred)
            GCDeferredRelease_AddBlock(record, object->m_slots);
        else
            MemoryManager::Free(object->m_slots);
        object->m_slots = nullptr;
    }
    object->m_slotCount = 0;
    object->m_slotCapacity = 0;

    ObjectBase_ReleaseMap(object, keepSmallMap, record);
    ObjectBase_ReleasePattern(object);
    object->m_prototype = nullptr;
}

void ZyObjectBase::PreFree()
{
    for (uint32_t i = 0; i < m_weakCount; i++)
        if (m_weakList[i])
            m_weakList[i]->m_target = nullptr;
    if (m_weakList) {
        MemoryManager::Free(m_weakList);
        m_weakList = nullptr;
    }
    m_weakCount = 0;
}

void ZyObjectBase::PrefetchEnd() const
{
    if (m_slots)
        __builtin_prefetch(m_slots);
}

void ZyObjectBase::Free(bool keepSmallMap)
{
    PreFree();
    FreeSlots(this, keepSmallMap, nullptr);
}

void ZyObjectBase::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
}

void ZyObjectBase::FreePools()
{
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; kind++) {
        ZyObjectBase* object = g_ObjectPools[kind];
        g_ObjectPools[kind] = nullptr;
        while (object) {
            ZyObjectBase* next = object->m_poolNext;
            delete object;
            object = next;
        }
    }
}

void ZyObjectBase::AddWeakRef(CWeakRef* weak)
{
    size_t bytes = sizeof(CWeakRef*) * (size_t(m_weakCount) + 1);
    m_weakList = static_cast<CWeakRef**>(m_weakList ? MemoryManager::ReAlloc(m_weakList, bytes, __FILE__, __LINE__)
                                                    : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    m_weakList[m_weakCount++] = weak;
}

void ZyObjectBase::SetClassName(ZyObjectBase* object, const char* name)
{
    if (!object || (object->m_flags & OBJECT_FLAG_CLASS_FIXED))
        return;
    object->m_className = name;
    object->m_flags |= OBJECT_FLAG_CLASS_FIXED;
}
