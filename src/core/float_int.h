// A float as an int32: truncated, clamped to the int32 range, NaN as 0 (a plain cast of those is undefined).
#pragma once
#include <cstdint>

inline int32_t Float_ToInt32Clamped(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}
