// Objects of the script-object runtime: plain objects, Arrays, and the element stores of Arrays and
// arguments objects.
#pragma once
#include <cstdint>

#include "core/object_model.h"
#include "core/rvalue.h"

class CInstance;

// A new object of class "Object": prototype Object.prototype (none before the set-up made it),
// extensible, the three default hooks.
ZyObjectBase* JS_NewPlainObject();
// Gives an existing object the plain object's class, prototype, flag and hooks.
void JS_MakePlainObject(ZyObjectBase* object);

// Array objects: creation, the Array constructor, "length", Array.isArray and reads by index value.

// Array.prototype, the prototype of every new Array; null until the prototype set-up makes it.
extern ZyObjectBase* g_JSArrayPrototype;
// The class name every new Array carries, so the class test is a pointer comparison first.
inline constexpr char JS_ARRAY_CLASS[] = "Array";

// result becomes a new empty Array whose element store has room for `capacity` elements.
void JS_Array_New(RValue* result, uint32_t capacity);
// The element store of an Array or arguments object, or null.
inline ZyObjectBase* JS_Array_Elements(const ZyObjectBase* object)
{
    return object->m_elements;
}
// `Array` called: one count argument gives that many never-set elements (a count that is negative,
// not an integer or beyond the length limit throws a RangeError "NoMessage" and gives no elements);
// any other arguments become the elements.
void F_JS_Array(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The construct callback of the Array constructor: the same as calling it. 0.
int JS_Array_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);
// The Array constructor: a constructible function object over F_JS_Array with "isArray".
ZyObjectBase* JS_NewArrayConstructor();
// The getter of "length": the element count of an Array as a real, 0 for anything else.
void F_JS_Array_GetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The setter of "length" (argument 0 the new length), through JS_Array_SetLength.
void F_JS_Array_SetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Cuts or extends the Array to the value as unsigned 32-bit: elements beyond are released, the
// store holds exactly that many, new ones are undefined. Beyond the length limit a RangeError
// "NoMessage" and the Array unchanged.
void JS_Array_SetLength(ZyObjectBase* array, const RValue* value);
// Array.isArray: true for an object of class "Array".
void F_JS_Array_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads an element by index value: for an Array, undefined for an undefined index and for indices
// that are negative, not numbers that name an element (NaN, infinities) or at or beyond the length,
// else a counted copy; for any other object the own property of a string index. False when the
// value is no object, or no Array without that own property, leaving out untouched.
inline bool JS_Array_GetElement(const RValue* object, const RValue* index, RValue* out);
// The full read behind the inline path of real indices into Arrays.
bool JS_Array_GetElementSlow(const RValue* object, const RValue* index, RValue* out);

// A real index within an Array's length whose element is a real is copied here directly.
inline bool JS_Array_GetElement(const RValue* object, const RValue* index, RValue* out)
{
    if ((object->kind & RVALUE_KIND_MASK) == VALUE_OBJECT && (index->kind & RVALUE_KIND_MASK) == VALUE_REAL
        && object->obj && object->obj->m_className == JS_ARRAY_CLASS) {
        const ZyObjectBase* store = object->obj->m_elements;
        double x = index->real;
        if (store && x >= 0 && x < 4294967296.0) {
            uint32_t i = uint32_t(x);
            if (i < store->m_slotCount && (store->m_slots[i].kind & RVALUE_KIND_MASK) == VALUE_REAL) {
                out->real = store->m_slots[i].real;
                out->flags = 0;
                out->kind = VALUE_REAL;
                return true;
            }
        }
    }
    return JS_Array_GetElementSlow(object, index, out);
}

// Element stores of Array and arguments objects, their own-property hooks, and arguments objects.

// A new element store with `length` cells of the given kind (unset: never set).
ZyObjectBase* JS_NewElementStore(uint32_t length, uint32_t kind);
// Stores a copy of the value at index with attributes 6, growing the store by half (at least to
// index + 1) and making skipped never-set cells undefined. False, changing nothing, when the index
// would make the length exceed the script arrays' limit (ARRAY_MAX_LENGTH); the caller throws.
inline bool JS_Array_SetElement(ZyObjectBase* store, uint32_t index, const RValue* value);
// The full write behind the inline path of reals.
bool JS_Array_SetElementSlow(ZyObjectBase* store, uint32_t index, const RValue* value);
// GetOwn of Arrays: index names read elements (undefined at or beyond the length), others the map.
void JS_Array_GetOwn(ZyObjectBase* array, RValue* out, const char* name);
// DefineOwn of Arrays: index names below 2^31 store elements with the descriptor's attributes (a
// RangeError "NoMessage" beyond the length limit), others the default definition. 1.
int JS_Array_DefineOwn(ZyObjectBase* array, const char* name, RValue* descriptor, bool throwOnReject);
// GetOwn of arguments objects: index names below the store's length read elements, others the map.
void JS_Arguments_GetOwn(ZyObjectBase* arguments, RValue* out, const char* name);
// out becomes a new arguments object of the call of `function` with n arguments; "callee" unless strict.
void JS_NewArgumentsObject(RValue* out, ZyObjectBase* function, int n, const RValue* args, bool strict);

// A real written within the capacity, at or before the length, over a cell holding nothing counted,
// needs no growth, no release and no write barrier. False, changing nothing, for every other write.
inline bool JS_Array_SetPlainElement(ZyObjectBase* store, uint32_t index, const RValue* value)
{
    if ((value->kind & RVALUE_KIND_MASK) == VALUE_REAL && store->m_slots && index < store->m_slotCapacity
        && index <= store->m_slotCount) {
        RValue* cell = &store->m_slots[index];
        if (!RValue_KindHasRelease(cell->kind)) {
            cell->real = value->real;
            cell->flags = 6;
            cell->kind = VALUE_REAL;
            if (index == store->m_slotCount)
                store->m_slotCount = index + 1;
            return true;
        }
    }
    return false;
}

inline bool JS_Array_SetElement(ZyObjectBase* store, uint32_t index, const RValue* value)
{
    return JS_Array_SetPlainElement(store, index, value) || JS_Array_SetElementSlow(store, index, value);
}
