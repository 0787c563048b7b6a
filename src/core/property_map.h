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

// The object's map, made empty with capacity 8 when it has none.
inline ZyPropertyMap* Object_Map(ZyObjectBase* object)
{
    if (!object->m_propertyMap)
        object->m_propertyMap = PropertyMap_Create();
    return object->m_propertyMap;
}

// The object's slot entry for a user id, or null when the id lies outside its slot array.
inline RValue* Object_SlotForId(ZyObjectBase* object, int32_t id)
{
    int64_t index = int64_t(id) - OBJECT_FIRST_SLOT_ID;
    if (!object->m_slots || index < 0 || index >= int64_t(object->m_slotCount))
        return nullptr;
    return object->m_slots + index;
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
void Object_SetReservedObject(ZyObjectBase* object, int32_t which, ZyObjectBase* value, uint32_t attributes);

// Releases every cell of the object's map (to the record when one is given) and frees the map, except
// that with keepSmallMap a map of capacity 8 stays attached, empty.
void Object_ReleaseMap(ZyObjectBase* object, bool keepSmallMap, GCDeferredRelease* record);
