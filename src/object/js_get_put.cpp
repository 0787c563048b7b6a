// Property get and put by name.
#include "object/js_get_put.h"

#include <cstring>

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "script/code_variable.h"

// Reads and writes properties through the object's hooks, calling getters and setters on the way.
// The name forms turn the name into an id and continue by id. A put first asks JS_CanPutById, then
// replaces an own data cell with its attributes kept, calls an accessor's setter, or defines a new
// property. Existing cells of Array and Arguments objects are written through the indexed
// functions, which handle the element stores.
static bool GetPut_IsPair(const RValue* cell)
{
    return RValue_Kind(cell) == VALUE_OBJECT && cell->obj && cell->obj->m_objectKind == OBJECT_KIND_TWO_SLOT;
}

static bool GetPut_HalfPresent(const RValue* pair, int half)
{
    // A pair without two slots counts as having neither half, so the slot read below stays in
    // range for half 0 and 1.
    if (!pair->obj->m_slots || pair->obj->m_slotCount < 2)
        return false;
    uint32_t kind = RValue_Kind(&pair->obj->m_slots[half]);
    return kind != VALUE_UNDEFINED && kind != VALUE_UNSET;
}

void JS_GetByIdThroughHooks(ZyObjectBase* object, RValue* out, int32_t id)
{
    PropertyHooks_GetPropertyById(object, out, id);
    if (!GetPut_IsPair(out))
        return;
    // The pair is copied because out is reset before the getter runs. A property with only a
    // setter therefore reads as undefined, and the pair itself does not reach the caller.
    RValue pair = *out;
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    if (GetPut_HalfPresent(&pair, 0))
        JS_CallAccessorGetter(object, out, &pair);
}

void JS_Get(ZyObjectBase* object, RValue* out, const char* name)
{
    JS_GetById(object, out, Code_Variable_FindOrAddSlot(nullptr, name));
}

bool JS_CanPutById(ZyObjectBase* object, int32_t id)
{
    RValue own;
    PropertyHooks_GetOwnPropertyById(object, &own, id);
    uint32_t kind = RValue_Kind(&own);
    if (kind != VALUE_UNSET && kind != VALUE_UNDEFINED) {
        if (GetPut_IsPair(&own))
            return GetPut_HalfPresent(&own, 1);
        return (own.flags & PROPERTY_WRITABLE) != 0;
    }
    if (!object->m_prototype)
        return object->IsExtensible();
    RValue found;
    PropertyHooks_GetPropertyById(object, &found, id);
    kind = RValue_Kind(&found);
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED || GetPut_IsPair(&found))
        return object->IsExtensible();
    // An inherited read-only data property blocks the put, though the object has no such property
    // of its own.
    return (found.flags & PROPERTY_WRITABLE) != 0;
}

bool JS_CanPut(ZyObjectBase* object, const char* name)
{
    return JS_CanPutById(object, Code_Variable_FindOrAddSlot(nullptr, name));
}

static bool GetPut_ClassIs(const ZyObjectBase* object, const char* name)
{
    return object->m_className && std::strcmp(object->m_className, name) == 0;
}

void JS_PutByIdThroughHooks(ZyObjectBase* object, const RValue* value, int32_t id, bool throwOnReject)
{
    if (!JS_CanPutById(object, id)) {
        if (throwOnReject)
            JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue own;
    PropertyHooks_GetOwnPropertyById(object, &own, id);
    uint32_t kind = RValue_Kind(&own);
    // Works on a copy, because the flags are changed below and value belongs to the caller.
    RValue descriptor = *value;
    if (kind != VALUE_UNSET && !GetPut_IsPair(&own)) {
        descriptor.flags = own.flags;
        if (GetPut_ClassIs(object, "Array"))
            JS_Array_PutIndexed(object, &descriptor, Code_Variable_GetName(nullptr, 0, id));
        else if (GetPut_ClassIs(object, "Arguments"))
            JS_Arguments_PutIndexed(object, &descriptor, Code_Variable_GetName(nullptr, 0, id));
        else
            PropertyHooks_DefineOwnPropertyById(object, id, &descriptor, throwOnReject);
        return;
    }
    RValue found;
    PropertyHooks_GetPropertyById(object, &found, id);
    // Reached for an own pair as well as an inherited one. The setter runs with object as self,
    // and no property is defined on object here.
    if (GetPut_IsPair(&found)) {
        JS_CallAccessorSetter(object, value, &found);
        return;
    }
    descriptor.flags = PROPERTY_ALL;
    PropertyHooks_DefineOwnPropertyById(object, id, &descriptor, throwOnReject);
}

void JS_Put(ZyObjectBase* object, const RValue* value, const char* name, bool throwOnReject)
{
    JS_PutById(object, value, Code_Variable_FindOrAddSlot(nullptr, name), throwOnReject);
}

void JS_Array_PutIndexed(ZyObjectBase* array, RValue* descriptor, const char* name)
{
    uint64_t index;
    // Index names from 2147483648 up are defined as ordinary properties, while "7" goes to element
    // 7.
    if (!PropertyHooks_IndexName(name, &index) || !GetPut_ClassIs(array, "Array") || index >= 0x80000000ull) {
        JS_DefineOwnProperty(array, name, descriptor, false);
        return;
    }
    if (ZyObjectBase* store = Object_ReservedObject(array, PROPERTY_CELL_ELEMENTS))
        if (!JS_Array_SetElement(store, uint32_t(index), descriptor))
            JS_ThrowRangeError("NoMessage");
}

void JS_Arguments_PutIndexed(ZyObjectBase* arguments, RValue* descriptor, const char* name)
{
    GCContextScope keep(arguments);
    uint64_t index;
    ZyObjectBase* store = Object_ReservedObject(arguments, PROPERTY_CELL_ELEMENTS);
    // Only existing elements are replaced: with 3 slots, "2" overwrites a cell, while "3" is
    // defined as a named property. The null tests come before the slot count is read.
    if (!PropertyHooks_IndexName(name, &index) || !store || !store->m_slots || index >= store->m_slotCount) {
        JS_DefineOwnProperty(arguments, name, descriptor, false);
        return;
    }
    GCContextScope keepStore(store);
    RValue* cell = &store->m_slots[index];
    RValue_Release(cell);
    RValue_InitCopy(cell, descriptor);
}
