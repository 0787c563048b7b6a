// Property cells and the id lookups of the object base (own map, one prototype level).
#include "core/property_map.h"

#include <cstring>
#include <new>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/size_class_pools.h"

// Provides the cells that hold property values, in two places: a contiguous window of slots for
// ids within an object's slot limit, and a map from id to separately allocated cells for the rest.
// Map cells are taken from a recycled list before the pool. Shared instance accessors go wherever
// their id belongs: into the map when a pending object's properties are first asked for, into the
// window whenever it is made or widened. A pointer into the window is good only until the next
// widening, while a map cell stays where it is until recycled.
RValue* g_RecycledCells;
InstanceAccessorTable g_InstanceAccessors;

static_assert(sizeof(RValue) == 16, "cells come from the 16-byte cell pool");

RValue* PropertyCell_New(int32_t kind)
{
    RValue* cell = g_RecycledCells;
    if (cell)
        g_RecycledCells = *reinterpret_cast<RValue**>(cell);
    else
        cell = static_cast<RValue*>(g_PropertyCellPool.Alloc(false));
    // On a recycled cell this word still holds the list link, so it is cleared only after the link
    // has been read.
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = uint32_t(kind);
    return cell;
}

void PropertyCell_Recycle(RValue* cell)
{
    *reinterpret_cast<RValue**>(cell) = g_RecycledCells;
    g_RecycledCells = cell;
}

ZyPropertyMap* PropertyMap_Create()
{
    void* block = MemoryManager::Alloc(sizeof(ZyPropertyMap), __FILE__, __LINE__, false);
    return new (block) ZyPropertyMap(PROPERTY_MAP_INITIAL_CAPACITY);
}

void PropertyMap_Free(ZyPropertyMap* map)
{
    if (!map)
        return;
    // The map was built by placement new in a memory-manager block, so it is destroyed by hand and
    // the block given back there, not with delete.
    map->~ZyPropertyMap();
    MemoryManager::Free(map);
}

void PropertyMap_EnterInstanceAccessors(ZyObjectBase* object)
{
    // Cleared even when the table is empty, so later lookups do not come back here.
    object->m_flags &= ~uint32_t(OBJECT_FLAG_ACCESSORS_PENDING);
    if (g_InstanceAccessors.count == 0)
        return;
    if (!object->m_propertyMap)
        object->m_propertyMap = PropertyMap_Create();
    ZyPropertyMap* map = object->m_propertyMap;
    for (int32_t i = 0; i < g_InstanceAccessors.count; i++) {
        int32_t id = g_InstanceAccessors.ids[i];
        if (Object_SlotForId(object, id))
            continue; // a variable of the game: its slot holds the accessor, made with the slot
        ZyPropertyMap::Element* e = map->Find(id);
        RValue* cell = e ? e->value : nullptr;
        if (cell) {
            RValue_Release(cell);
        } else {
            cell = PropertyCell_New(object->m_defaultKind);
            map->Insert(id, cell);
        }
        cell->obj = g_InstanceAccessors.pairs[i];
        // This is the value of PROPERTY_ENUMERABLE alone, so the property hooks treat these
        // accessors as neither configurable nor writable.
        cell->flags = 1;
        cell->kind = VALUE_OBJECT;
        GC_WriteBarrier(object, cell->obj);
    }
}

// Makes the slot window [low, high), which holds the current one, keeping the entries; new ones unset
// or holding an instance's shared accessor. The window is made in storage when given, else in a new block.
static void Slots_Widen(ZyObjectBase* object, uint32_t low, uint32_t high, RValue* storage = nullptr)
{
    uint32_t count = object->m_slots ? object->m_slotCount : 0;
    RValue* slots = storage ? storage
                            : static_cast<RValue*>(
                                  MemoryManager::Alloc(sizeof(RValue) * (high - low), __FILE__, __LINE__, false));
    for (uint32_t i = 0; i < high - low; i++) {
        slots[i].v64 = 0;
        slots[i].flags = 0;
        slots[i].kind = VALUE_UNSET;
    }
    // Entries keep their slot numbers, so their index shifts with the base: with an old base of 10
    // and a low of 6, the first one moves to index 4.
    if (count)
        std::memcpy(static_cast<void*>(slots + (object->m_slotBase - low)), object->m_slots, sizeof(RValue) * count);
    // A builtin variable's name that the game also lists as an instance variable shows its accessor
    // in that slot from the slot's making on.
    uint32_t keptLow = count ? object->m_slotBase : high;
    // Without old entries both bounds equal high, an empty range, so no accessor in the window is
    // skipped below.
    uint32_t keptHigh = count ? object->m_slotBase + count : high;
    const InstanceAccessorTable& accessors = g_InstanceAccessors;
    auto numberAt = [&](int32_t k) { return int64_t(accessors.ids[accessors.byId[k]]) - OBJECT_FIRST_SLOT_ID; };
    int32_t first = 0, end = accessors.count;
    // Most windows lie wholly below or above every accessor's number: no search then.
    if (end == 0 || numberAt(end - 1) < low || numberAt(0) >= high)
        first = end = accessors.count;
    // Finds the first accessor in id order whose slot number is at least low.
    while (first < end) {
        int32_t middle = first + (end - first) / 2;
        if (numberAt(middle) < low)
            first = middle + 1;
        else
            end = middle;
    }
    for (int32_t k = first; k < accessors.count && numberAt(k) < high; k++) {
        int64_t number = numberAt(k);
        // A kept entry may have been changed since it was made, so the shared accessor is not put
        // over it.
        if (number >= keptLow && number < keptHigh)
            continue;
        RValue* slot = slots + (number - low);
        slot->obj = accessors.pairs[accessors.byId[k]];
        slot->flags = 1;
        slot->kind = VALUE_OBJECT;
        GC_WriteBarrier(object, slot->obj);
    }
    // The entries moved over as raw bytes, so only the old block is freed and their contents are
    // not released.
    MemoryManager::Free(object->m_slots);
    object->m_slots = slots;
    object->m_slotBase = low;
    object->m_slotCount = high - low;
    object->m_slotCapacity = high - low;
}

RValue* PropertyMap_GrowSlots(ZyObjectBase* object, uint32_t number)
{
    uint32_t count = object->m_slots ? object->m_slotCount : 0;
    // An empty window begins at number itself, and the first slot makes a window of one entry.
    uint32_t base = count ? object->m_slotBase : number;
    uint32_t low = number < base ? number : base;
    uint32_t high = number + 1 > base + count ? number + 1 : base + count;
    // Half as much again beyond the end reached, so a run of new variables widens it seldom.
    uint32_t slack = count / 2;
    // Slack goes only on the side that grows. From a window of 10 to 17, number 20 gives 10 to 24,
    // if the limit allows, and number 3 gives 0 to 17, since 3 is less than the slack of 4.
    if (number < base)
        low = low > slack ? low - slack : 0;
    else
        high = high + slack < object->m_slotLimit ? high + slack : object->m_slotLimit;
    Slots_Widen(object, low, high);
    return object->m_slots + (number - low);
}

void PropertyMap_ReserveSlots(ZyObjectBase* object, uint32_t first, uint32_t width)
{
    PropertyMap_ReserveSlotsIn(object, first, width, nullptr);
}

bool PropertyMap_ReserveSlotsIn(ZyObjectBase* object, uint32_t first, uint32_t width, RValue* storage)
{
    if (object->m_slots || width == 0 || first + width > object->m_slotLimit)
        return false;
    // From here the object owns storage, and the next widening frees it.
    Slots_Widen(object, first, first + width, storage);
    return true;
}

static RValue* PropertyMap_NewCell(ZyObjectBase* object, ZyPropertyMap* map, int32_t id)
{
    RValue* cell = PropertyCell_New(object->m_defaultKind);
    map->Insert(id, cell);
    return cell;
}

static RValue* PropertyMap_Find(ZyPropertyMap* map, int32_t id)
{
    ZyPropertyMap::Element* e = map->Find(id);
    return e ? e->value : nullptr;
}

// May return the prototype's own cell, so a write through the result would change the prototype;
// LookupSlotForWrite copies that cell down first. An id found in neither map gets a new cell on
// this object.
RValue* ZyObjectBase::LookupSlot(int32_t id)
{
    ZyPropertyMap* map = Object_Map(this);
    if (RValue* cell = PropertyMap_Find(map, id))
        return cell;
    // One prototype level only.
    if (m_prototype && m_prototype->m_propertyMap)
        if (RValue* cell = PropertyMap_Find(m_prototype->m_propertyMap, id))
            return cell;
    return PropertyMap_NewCell(this, map, id);
}

RValue* ZyObjectBase::LookupSlotForWrite(int32_t id)
{
    ZyPropertyMap* map = Object_Map(this);
    if (RValue* cell = PropertyMap_Find(map, id))
        return cell;
    RValue* inherited = nullptr;
    if (m_prototype && m_prototype->m_propertyMap)
        inherited = PropertyMap_Find(m_prototype->m_propertyMap, id);
    RValue* cell = PropertyMap_NewCell(this, map, id);
    if (inherited) {
        // The copy is made with this object as the collector's context, because the new cell
        // belongs to it and not to the prototype.
        GC_PushContext(this);
        RValue_InitCopy(cell, inherited);
        GC_PopContext(1);
    }
    return cell;
}

RValue* ZyObjectBase::GetOrAddSlot(int32_t id)
{
    ZyPropertyMap* map = Object_Map(this);
    if (RValue* cell = PropertyMap_Find(map, id))
        return cell;
    return PropertyMap_NewCell(this, map, id);
}

// May create the map, but adds no cell for a missing id.
RValue* ZyObjectBase::FindSlot(int32_t id)
{
    return PropertyMap_Find(Object_Map(this), id);
}

void PropertyMap_SetReservedObject(ZyObjectBase* object, int32_t which, ZyObjectBase* value, uint32_t attributes)
{
    RValue* cell = object->GetOrAddSlot(which);
    RValue_Release(cell);
    // Keeps the direct pointer in step with the reserved cell.
    if (which == PROPERTY_CELL_ELEMENTS)
        object->m_elements = value;
    cell->obj = value;
    cell->flags = attributes;
    cell->kind = VALUE_OBJECT;
    GC_WriteBarrier(object, value);
}
