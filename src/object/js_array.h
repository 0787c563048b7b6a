// Array objects: creation, the Array constructor, "length", Array.isArray and reads by index value.
#pragma once
#include <cstdint>

#include "core/object_base.h"
#include "core/rvalue.h"

class CInstance;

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
