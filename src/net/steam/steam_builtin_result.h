// Result setters of the Steam builtins.
#pragma once
#include "core/rvalue.h"

inline void SteamResult_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}
