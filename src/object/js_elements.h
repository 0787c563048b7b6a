// Element stores of Array and arguments objects, their own-property hooks, and arguments objects.
#pragma once
#include <cstdint>

#include "core/object_base.h"
#include "core/rvalue.h"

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
