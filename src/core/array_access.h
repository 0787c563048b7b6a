// Array element access through values: reads, writes with growth and copy-on-write, index errors.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class CInstance;
class ZyObjectBase;

// The index that means the whole value rather than an element.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;
// Writes past the end grow an array at most to this many elements.
constexpr int32_t ARRAY_MAX_LENGTH = 1 << 26;

// The pending index error that the interpreter and variable reads report later.
struct ArrayIndexError {
    bool pending;
    int32_t index;
    int32_t secondIndex; // always 0 here
    int32_t length;      // 0 when the value was no array
    int32_t last;        // always -1 here
};

extern ArrayIndexError g_ArrayIndexError;
// The object whose variable is being read or written; arrays made on the way are recorded under it.
extern ZyObjectBase* g_pVariableOwner;
// The array whose element RValue_GetArrayElement last handed out by reference; null after a plain read.
extern RefDynamicArrayOfRValue* g_pReferencedElementArray;

RValue* RValue_IndexArraySlow(RValue* value, int32_t i);

// Element i for reading. A failed index raises; when catching lets it go on, the result is a scratch
// value reset to undefined.
inline RValue* RValue_IndexArray(RValue* value, int32_t i)
{
    RefDynamicArrayOfRValue* array = value->arr;
    if ((value->kind & RVALUE_KIND_MASK) == VALUE_ARRAY && array
        && static_cast<uint32_t>(i) < static_cast<uint32_t>(array->m_length)) {
        RefDynamicArrayOfRValue::SetOwnerIfNone(array);
        return &array->m_items[i];
    }
    return RValue_IndexArraySlow(value, i);
}
// Element i for writing: a non-array becomes an array, a shared array is copied, the array grows to i + 1.
// Failures give the scratch value as RValue_IndexArray does.
RValue* RValue_ArrayElementForWrite(RValue* value, int32_t i);
// Element i, or null without an error; an unset value raises.
RValue* RValue_ArrayElementOrNull(RValue* value, int32_t i);
// True when result was filled; false records the index error and leaves the number 0 in result.
bool RValue_GetArrayElement(RValue* result, RValue* value, CInstance* self, int32_t i, bool forWrite, bool grow);
// Stores source at element i of the array that arrayValue holds, growing it; source may be one of its elements.
void RValue_ArraySetAt(RValue* arrayValue, const RValue* source, CInstance* self, int32_t i);
// target[i] = source, or target = source for the no-index value, turning target into an array as needed.
void RValue_AssignAt(RValue* target, const RValue* source, CInstance* self, int32_t i);
