// Value conversions shared by the builtin variable accessors of every folder, and the builtin
// variables kept as shared string records (captions and error_last).
#pragma once
#include <cmath>
#include <cstdint>

#include "core/rvalue.h"
#include "core/value_convert.h"

class CInstance;
struct RefString;

inline bool BuiltinValue_Real(RValue* out, double value)
{
    out->real = value;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return true;
}

inline bool BuiltinValue_Undefined(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    return true;
}

// A new string value holding a copy of text (null reads as empty).
inline bool BuiltinValue_String(RValue* out, const char* text)
{
    out->flags = 0;
    RValue_InitString(out, text ? text : "");
    return true;
}

// A real is taken as it is; any other kind goes through RValue_ToReal and its errors.
inline double BuiltinValue_ToReal(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
}

// Truncation toward zero, clamped to int32; NaN gives 0.
inline int32_t BuiltinValue_Truncate(double x)
{
    if (std::isnan(x))
        return 0;
    if (x <= -2147483648.0)
        return INT32_MIN;
    if (x >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(x);
}

// Nearest integer, ties to even, clamped to int32; NaN gives 0.
inline int32_t BuiltinValue_Round(double x)
{
    if (std::isnan(x))
        return 0;
    return BuiltinValue_Truncate(std::nearbyint(x));
}

// lrint of the value above 0: 0.5 is false, 0.51 true.
inline bool BuiltinValue_Flag(double x)
{
    return BuiltinValue_Round(x) > 0;
}

// The array index 0..count-1, else 0 (the no-index marker included).
inline int32_t BuiltinValue_Slot(int32_t arrayIndex, int32_t count)
{
    return static_cast<uint32_t>(arrayIndex) < static_cast<uint32_t>(count) ? arrayIndex : 0;
}

// A builtin variable kept as a shared string record.
// The stored record shared into out, or the empty string when none is stored.
void StringVariable_Get(RefString* stored, RValue* out);
// A new string of the text in directory form: "/" appended unless it ends in '/' or '\\'; null or
// empty gives "/".
bool StringVariable_Directory(RValue* out, const char* text);
// A string value's record replaces the stored one; any other value leaves none.
void StringVariable_Set(RefString** stored, const RValue* value);
