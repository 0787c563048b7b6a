// Value cells of the property map: the recycled-cell list, new cells, and map creation.
#pragma once
#include <cstdint>

#include "core/object_base.h"
#include "core/rvalue.h"

constexpr int32_t PROPERTY_MAP_INITIAL_CAPACITY = 8;

// Released cells, linked through their first word; new cells come from here first.
extern RValue* g_RecycledCells;

// A cell of the given kind with a zero payload and no attributes.
RValue* PropertyCell_New(int32_t kind);
// Puts a released cell on the recycled-cell list; cells never go back to their pool.
void PropertyCell_Recycle(RValue* cell);

ZyPropertyMap* PropertyMap_Create();
void PropertyMap_Free(ZyPropertyMap* map);

// The accessor pairs every instance shows as its first own properties: one per builtin variable that
// is not a global one, in the builtin table's order, shared by all instances and rooted. Filled once
// with the script objects; empty without them.
struct InstanceAccessorTable {
    int32_t count;
    int32_t* ids;
    ZyObjectBase** pairs;
    int32_t* byId;  // the entries' indices in rising id order, so a slot window finds its few at once
};
extern InstanceAccessorTable g_InstanceAccessors;

// Enters the shared accessors into a pending instance's map (made when missing) and clears the flag.
void PropertyMap_EnterInstanceAccessors(ZyObjectBase* object);

// The object's map as script code sees it: a pending instance gets its accessors first.
inline ZyPropertyMap* Object_Properties(ZyObjectBase* object)
{
    if (object->m_flags & OBJECT_FLAG_ACCESSORS_PENDING)
        PropertyMap_EnterInstanceAccessors(object);
    return object->m_propertyMap;
}

inline const ZyPropertyMap* Object_Properties(const ZyObjectBase* object)
{
    return Object_Properties(const_cast<ZyObjectBase*>(object));
}

// The object's map, made empty with capacity 8 when it has none.
inline ZyPropertyMap* Object_Map(ZyObjectBase* object)
{
    if (!Object_Properties(object))
        object->m_propertyMap = PropertyMap_Create();
    return object->m_propertyMap;
}

// Widens the slot window to hold slot number `number` (below the slot limit), new entries unset, and
// returns its entry. Entries may move: a caller holds no slot pointer across a lookup of another id.
RValue* PropertyMap_GrowSlots(ZyObjectBase* object, uint32_t number);
// Gives an object without slots the window of `width` numbers from `first` (within its limit).
void PropertyMap_ReserveSlots(ZyObjectBase* object, uint32_t first, uint32_t width);
// The same in `storage` when not null: a memory-manager block of `width` values, whatever they hold. False
// when the object has slots or the window does not fit: then nothing is made and the storage is unused.
bool PropertyMap_ReserveSlotsIn(ZyObjectBase* object, uint32_t first, uint32_t width, RValue* storage);

// The object's slot entry for a user id, or null when the id lies outside its slot window and its
// slot limit.
inline RValue* Object_SlotForId(ZyObjectBase* object, int32_t id)
{
    int64_t number = int64_t(id) - OBJECT_FIRST_SLOT_ID;
    if (number < 0)
        return nullptr;
    int64_t at = number - int64_t(object->m_slotBase);
    if (object->m_slots && at >= 0 && at < int64_t(object->m_slotCount))
        return object->m_slots + at;
    if (number < int64_t(object->m_slotLimit))
        return PropertyMap_GrowSlots(object, uint32_t(number));
    return nullptr;
}

// The slot entry already made for a user id, or null; never widens the window.
inline RValue* Object_MadeSlotForId(ZyObjectBase* object, int32_t id)
{
    int64_t at = int64_t(id) - OBJECT_FIRST_SLOT_ID - int64_t(object->m_slotBase);
    return object->m_slots && at >= 0 && at < int64_t(object->m_slotCount) ? object->m_slots + at : nullptr;
}

// The value for id: the slot entry when the id has one, else the own map's cell, made when missing.
inline RValue* Object_ValueForId(ZyObjectBase* object, int32_t id)
{
    RValue* slot = Object_SlotForId(object, id);
    return slot ? slot : object->GetOrAddSlot(id);
}

// Reserved cells: a constructor's instance prototype ("cell 0") and the element store of an Array or
// arguments object ("cell 1"). They live in the property map under keys below every name id, so no
// name (not even the builtin variables "x" and "y", ids 0 and 1) can reach or replace them.
constexpr int32_t PROPERTY_CELL_INSTANCE_PROTOTYPE = -2;
constexpr int32_t PROPERTY_CELL_ELEMENTS = -3;

// The object's reserved cell, or null when it was never made.
inline RValue* Object_ReservedCell(const ZyObjectBase* object, int32_t which)
{
    if (!object->m_propertyMap)
        return nullptr;
    ZyPropertyMap::Element* e = object->m_propertyMap->Find(which);
    return e ? e->value : nullptr;
}

// The reserved cell's object, or null when it holds none.
inline ZyObjectBase* Object_ReservedObject(const ZyObjectBase* object, int32_t which)
{
    RValue* cell = Object_ReservedCell(object, which);
    return cell && RValue_Kind(cell) == VALUE_OBJECT ? cell->obj : nullptr;
}

// Stores the object (through the write barrier) with the attributes in the reserved cell, made when
// missing; the element store's also becomes the object's m_elements.
void PropertyMap_SetReservedObject(ZyObjectBase* object, int32_t which, ZyObjectBase* value, uint32_t attributes);

// Releases every cell of the object's map (to the record when one is given) and frees the map, except
// that with keepSmallMap a map of capacity 8 stays attached, empty. Accessors an instance has not yet
// entered go too.
void ObjectBase_ReleaseMap(ZyObjectBase* object, bool keepSmallMap, GCDeferredRelease* record);
