// Result setters of the Steam builtins.
#pragma once
#include <cstdint>

#include "core/rvalue.h"
#include "core/text.h"

inline void SteamResult_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// 64-bit Steam values (ids, handles) reach scripts as int64 values.
inline void SteamResult_Int64(RValue& result, int64_t value)
{
    RValue_Release(&result);
    result.v64 = value;
    result.flags = 0;
    result.kind = VALUE_INT64;
}

// A null text reads as empty.
inline void SteamResult_String(RValue& result, const char* text)
{
    RValue_SetString(&result, text ? text : "");
    result.flags = 0;
}
