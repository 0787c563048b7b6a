// What the Array.prototype methods share: element names, reads and writes by name, the self store.
#include "object/array_method_support.h"

#include <cstdio>
#include <cstring>

#include "core/builtin_record.h"
#include "core/object_model.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_get_put.h"
#include "object/js_object.h"

// Gives the array methods one way to reach the elements and length of an object: the index becomes
// a property name and goes through the general property functions. Reads and presence tests first
// try the element store and fall back to names only when the store cannot settle the answer. The
// functions that fetch, store or delete look at the exception flag afterwards and report false
// when it is set, so a caller should stop at the first false.
ArrayIndexName ArrayMethod_Name(uint64_t index)
{
    ArrayIndexName name;
    std::snprintf(name.text, sizeof name.text, "%llu", static_cast<unsigned long long>(index));
    return name;
}

bool ArrayMethod_IsArray(const ZyObjectBase* object)
{
    const char* name = object ? object->m_className : nullptr;
    // The pointer comparison settles the usual case cheaply; strcmp catches the same name held at
    // another address.
    return name && (name == JS_ARRAY_CLASS || std::strcmp(name, JS_ARRAY_CLASS) == 0) && JS_Array_Elements(object);
}

ZyObjectBase* ArrayMethod_Self(CInstance* self)
{
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    if (!object)
        JS_ThrowTypeError("NoMessage");
    return object;
}

ZyObjectBase* ArrayMethod_SelfStore(CInstance* self)
{
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    const char* className = object ? object->m_className : nullptr;
    // A null self gives a null class name and so no store, which lets one throw below cover all
    // the failures.
    bool elementsClass = className
                         && (className == JS_ARRAY_CLASS || std::strcmp(className, JS_ARRAY_CLASS) == 0
                             || std::strcmp(className, "Arguments") == 0);
    ZyObjectBase* store = elementsClass ? JS_Array_Elements(object) : nullptr;
    if (!store)
        JS_ThrowTypeError("NoMessage");
    return store;
}

bool ArrayMethod_Thrown()
{
    // The flag is only read here; clearing it is left to others.
    return JS_HandlerFound;
}

bool ArrayMethod_Length(ZyObjectBase* object, uint32_t* length)
{
    RValue cell = {{0}, 0, VALUE_UNSET};
    JS_Get(object, &cell, "length");
    if (ArrayMethod_Thrown())
        return false;
    RValue value;
    RValue_InitCopy(&value, &cell);
    *length = ZyGetUint32(&value, 0);
    RValue_Release(&value);
    return true;
}

// The element an Array's own hook would give for the index, read from its store without forming the
// name; null when only the full lookup can tell (a hole, which the prototypes may fill, an accessor,
// an index beyond the store).
static const RValue* ArrayMethod_StoreElement(ZyObjectBase* object, uint64_t index)
{
    // An object with another get hook may answer differently from its store, so it takes the named
    // lookup.
    if (object->m_getHook != JS_Array_GetOwn)
        return nullptr;
    ZyObjectBase* store = object->m_elements;
    // With three slots, indexes 0 to 2 can be answered here and 3 upwards cannot.
    if (!store || !store->m_slots || index >= store->m_slotCount)
        return nullptr;
    const RValue* cell = &store->m_slots[index];
    uint32_t kind = RValue_Kind(cell);
    if (kind == VALUE_UNSET || (kind == VALUE_OBJECT && cell->obj && cell->obj->m_objectKind == OBJECT_KIND_TWO_SLOT))
        return nullptr;
    // The pointer leads into the store itself, so copy the value before anything can resize or
    // change the store.
    return cell;
}

bool ArrayMethod_Get(ZyObjectBase* object, uint64_t index, RValue* out)
{
    if (const RValue* cell = ArrayMethod_StoreElement(object, index)) {
        RValue_InitCopy(out, cell);
        // The flags of a slot are the property's attributes and must not travel with the value.
        out->flags = 0;
        return true;
    }
    RValue cell = {{0}, 0, VALUE_UNSET};
    // Index 7 is looked up as "7". The temporary name lives until the end of this statement, so
    // its text must not be kept.
    JS_Get(object, &cell, ArrayMethod_Name(index).text);
    if (ArrayMethod_Thrown()) {
        *out = RValue{{0}, 0, VALUE_UNDEFINED};
        return false;
    }
    RValue_InitCopy(out, &cell);
    out->flags = 0;
    return true;
}

bool ArrayMethod_Put(ZyObjectBase* object, uint64_t index, const RValue* value)
{
    JS_Put(object, value, ArrayMethod_Name(index).text, true);
    return !ArrayMethod_Thrown();
}

bool ArrayMethod_PutLength(ZyObjectBase* object, double length)
{
    RValue value = {{0}, 0, VALUE_REAL};
    // A double holds whole numbers exactly up to 2^53, so a length beyond 32 bits is passed on
    // unchanged, with no range check here.
    value.real = length;
    JS_Put(object, &value, "length", true);
    return !ArrayMethod_Thrown();
}

bool ArrayMethod_Delete(ZyObjectBase* object, uint64_t index)
{
    RValue out = {{0}, 0, VALUE_UNDEFINED};
    JS_DeletePropertyDefault(object, &out, ArrayMethod_Name(index).text, true);
    return !ArrayMethod_Thrown();
}

bool ArrayMethod_Has(ZyObjectBase* object, uint64_t index)
{
    // Null here does not mean absent, only that the named lookup has to decide.
    if (ArrayMethod_StoreElement(object, index))
        return true;
    return JS_HasProperty(object, ArrayMethod_Name(index).text);
}

bool ArrayMethod_Define(ZyObjectBase* object, uint64_t index, const RValue* value)
{
    // A plain struct copy carries the attributes, leaving the caller's value unchanged. It counts
    // no reference of its own, so it is not released.
    RValue descriptor = *value;
    descriptor.flags = PROPERTY_ALL;
    JS_DefineOwnProperty(object, ArrayMethod_Name(index).text, &descriptor, true);
    return !ArrayMethod_Thrown();
}

void ArrayMethod_SetReal(RValue& result, double x)
{
    // The release comes first because the old result may own a reference, which overwriting the
    // field would lose.
    RValue_Release(&result);
    result.real = x;
    result.kind = VALUE_REAL;
}

void ArrayMethod_SetBool(RValue& result, bool b)
{
    RValue_Release(&result);
    result.real = b ? 1.0 : 0.0;
    result.kind = VALUE_BOOL;
}

void ArrayMethod_SetObject(RValue& result, ZyObjectBase* object)
{
    RValue_Release(&result);
    result.obj = object;
    result.kind = VALUE_OBJECT;
}

void ArrayMethod_SetUndefined(RValue& result)
{
    RValue_Release(&result);
}
