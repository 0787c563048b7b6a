// Result setters and the checked lookup shared by the buffer builtins.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class IBuffer;

inline void BufferResult_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

inline void BufferResult_Bool(RValue& result, bool value)
{
    RValue_Release(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// The buffer of an id, or null after raising "Illegal Buffer Index %d".
IBuffer* Buffer_GetOrError(int32_t id);
