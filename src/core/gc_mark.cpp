// Queueing on the gray list and the marking operations of the object base.
#include "core/gc_mark.h"

#include <cstddef>

#include "core/gc_state.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "core/script_ref.h"

// Runs the gray list, the queue of objects found alive whose children are still to be visited.
// Queueing sets a flag on the object, and Mark stamps it with the current epoch and queues what it
// refers to, so the work spreads without recursion. The flag and the stamp together keep an object
// from being queued twice or visited again in one epoch. MarkSelf and MarkChildren are a separate,
// shallow way: they stamp objects directly and queue nothing.
GCGrayList g_GCGrayList;

// Updates the caller's capacity (1, 2, 4 and so on) and returns a block that may have moved, so
// the caller must store the result.
template <typename T>
static T* Mark_Grow(T* block, int32_t* capacity)
{
    *capacity = *capacity ? *capacity * 2 : 1;
    size_t bytes = sizeof(T) * size_t(*capacity);
    return static_cast<T*>(block ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__)
                                 : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
}

// Callers test the queued flag first; nothing here stops a second entry for the same object.
static void Gray_Append(ZyObjectBase* object, bool root)
{
    GCGrayList& list = g_GCGrayList;
    if (list.count == list.capacity)
        list.entries = Mark_Grow(list.entries, &list.capacity);
    object->m_flags |= OBJECT_FLAG_QUEUED;
    list.entries[list.count++] = GCGrayEntry{object, 0, uint8_t(root ? 1 : 0)};
}

// The null test reads obj for arrays too, so it relies on arr and obj sharing their storage.
static bool Value_HoldsMarkable(const RValue* value)
{
    uint32_t kind = RValue_Kind(value);
    return (kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->obj;
}

// Inline in the member loops of Mark: most members are numbers and leave at the first test.
static inline void Mark_QueueValue(const RValue* value)
{
    if (!Value_HoldsMarkable(value))
        return;
    ZyObjectBase* object = RValue_Kind(value) == VALUE_ARRAY ? static_cast<ZyObjectBase*>(value->arr) : value->obj;
    // Skips what already waits, what is marked in this epoch, and what belongs to a generation
    // older than the one being collected.
    if ((object->m_flags & OBJECT_FLAG_QUEUED) || object->m_markStamp == g_GCState.epoch
        || object->m_generation > g_GCState.markingGeneration)
        return;
    Gray_Append(object, false);
}

void GC_QueueValue(const RValue* value)
{
    Mark_QueueValue(value);
}

void GC_QueueRootValue(const RValue* value)
{
    if (Value_HoldsMarkable(value))
        GC_QueueObject(RValue_Kind(value) == VALUE_ARRAY ? static_cast<ZyObjectBase*>(value->arr) : value->obj, true);
}

// A root passes the generation test, so an older object can be queued while a younger generation
// is collected; the root mark stays in its entry.
void GC_QueueObject(ZyObjectBase* object, bool root)
{
    if (!object || (object->m_flags & OBJECT_FLAG_QUEUED) || object->m_markStamp == g_GCState.epoch)
        return;
    if (!root && object->m_generation > g_GCState.markingGeneration)
        return;
    Gray_Append(object, root);
}

void GC_ClearGrayList()
{
    GCGrayList& list = g_GCGrayList;
    // Entries before the read position were marked and lost their flag then; their objects may be gone.
    for (int32_t i = list.readPosition; i < list.count; i++)
        list.entries[i].object->m_flags &= ~uint32_t(OBJECT_FLAG_QUEUED);
    list.count = 0;
    list.readPosition = 0;
}

// Closes the gap in place and keeps the order of the rest: with the read position at 2 and five
// entries, removing entry 3 moves entry 4 down and leaves a count of 4. Entries already read are
// not touched.
void GC_UnqueueObject(ZyObjectBase* object)
{
    GCGrayList& list = g_GCGrayList;
    int32_t kept = list.readPosition;
    for (int32_t i = list.readPosition; i < list.count; i++)
        if (list.entries[i].object != object)
            list.entries[kept++] = list.entries[i];
    list.count = kept;
    object->m_flags &= ~uint32_t(OBJECT_FLAG_QUEUED);
}

// Slot 37 sets bit 5 of word 1. An object without a slot inside the bitmap gets its stamp but no
// bit.
static void Mark_SetBit(const ZyObjectBase* object, uint32_t* bitmap, int32_t bitCount)
{
    int32_t slot = object->m_collectorSlot;
    if (slot >= 0 && slot < bitCount)
        bitmap[slot >> 5] |= 1u << (slot & 31);
}

bool ZyObjectBase::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!g_GCState.forceMark && m_generation > g_GCState.markingGeneration)
        return false;
    // The force is good for one object: it is used up here, before the children are queued, so
    // they are held to the generation limit again.
    g_GCState.forceMark = false;
    if (m_markStamp >= g_GCState.epoch)
        return false;
    m_markStamp = g_GCState.epoch;
    g_GCState.touched++;
    // An object reached by marking is in use again, so its "dispose" may run once more if it dies
    // later.
    m_flags &= ~uint32_t(OBJECT_FLAG_DISPOSED);
    if (m_objectKind == OBJECT_KIND_SCRIPTREF) {
        CScriptRef* method = static_cast<CScriptRef*>(this);
        GC_QueueValue(&method->m_value);
        GC_QueueValue(&method->m_boundSelf);
        GC_QueueObject(method->m_staticObject, false);
    }
    Mark_SetBit(this, bitmap, bitCount);
    GC_QueueObject(m_prototype, false);
    GC_QueueObject(m_scopeParent, false);
    if (m_propertyMap) {
        ZyPropertyMap* map = m_propertyMap;
        // The map is walked by capacity, not by count, because entries in use can lie anywhere; a
        // hash of 0 means an empty entry.
        for (int32_t i = 0; i < map->m_capacity; i++)
            if (map->m_entries[i].hash != 0)
                Mark_QueueValue(map->m_entries[i].value);
    }
    if (m_slots)
        for (uint32_t i = 0; i < m_slotCount; i++)
            Mark_QueueValue(&m_slots[i]);
    // The entries of the weak list are queued like other children, so they are kept alive through
    // this object.
    for (uint32_t i = 0; i < m_weakCount; i++)
        GC_QueueObject(m_weakList[i], false);
    return true;
}

// Stamps the object without queueing its children or counting it as touched. As the stamp also
// stops GC_QueueObject and Mark for this epoch, the caller has to deal with the children itself.
bool ZyObjectBase::MarkSelf(uint32_t* bitmap, int32_t bitCount)
{
    if (m_markStamp >= g_GCState.epoch)
        return false;
    m_markStamp = g_GCState.epoch;
    Mark_SetBit(this, bitmap, bitCount);
    return true;
}

static void Mark_ValueObjectSelf(const RValue* value, uint32_t* bitmap, int32_t bitCount)
{
    uint32_t kind = RValue_Kind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->obj)
        value->obj->MarkSelf(bitmap, bitCount);
}

// Goes one level deep: the prototype and the objects held directly by members and slots are
// stamped, and their own children are left alone.
void ZyObjectBase::MarkChildren(uint32_t* bitmap, int32_t bitCount)
{
    if (m_prototype)
        m_prototype->MarkSelf(bitmap, bitCount);
    if (m_propertyMap) {
        ZyPropertyMap* map = m_propertyMap;
        for (int32_t i = 0; i < map->m_capacity; i++)
            if (map->m_entries[i].hash != 0)
                Mark_ValueObjectSelf(map->m_entries[i].value, bitmap, bitCount);
    }
    if (m_slots)
        for (uint32_t i = 0; i < m_slotCount; i++)
            Mark_ValueObjectSelf(&m_slots[i], bitmap, bitCount);
}

void RValue_MarkObjectSelf(const RValue* value, uint32_t* bitmap, int32_t bitCount)
{
    Mark_ValueObjectSelf(value, bitmap, bitCount);
}

// The list holds bare pointers and marks nothing, so its user must keep the objects alive, as
// GC_FindDisposeStructs does by queueing each one it appends.
void GCObjectList_Append(GCObjectList* list, ZyObjectBase* object)
{
    if (list->count == list->capacity)
        list->objects = Mark_Grow(list->objects, &list->capacity);
    list->objects[list->count++] = object;
}

// Adds the object a value holds without looking for repeats, so one held by two values is listed
// twice.
void RValue_CollectObject(const RValue* value, GCObjectList* list)
{
    uint32_t kind = RValue_Kind(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->obj)
        GCObjectList_Append(list, value->obj);
}
