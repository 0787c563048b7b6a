// Argument checks and index-error reports shared by the array builtins.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

// A pointer value is followed once to the value it points to; anything else is itself.
inline RValue* ArrayArg_Follow(RValue* value)
{
    if (RValue_Kind(value) == VALUE_PTR && value->ptr)
        return static_cast<RValue*>(value->ptr);
    return value;
}

// True for an array value with an array object (and the wanted count, unless want is negative);
// otherwise raises the count text for a value of kind word exactly array, else the not-array text.
bool ArrayArg_Check(const RValue* value, int argc, int want, const char* countText, const char* notArrayText);
// When the element access left an index error pending, raises `format` with its index and length
// and clears it. True when there was one.
bool ArrayArg_ReportIndex(const char* format);
// Raises "index out of bounds request %d maximum size is %d" when length is beyond the maximum.
bool ArrayArg_LengthAllowed(int64_t length);
