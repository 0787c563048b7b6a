// Float to int32 for boxes and collision coordinates: rint (ties to even) or truncation, saturating.
#pragma once
#include <cmath>
#include <cstdint>

// Pi in single precision: boxes and moves turn by an instance's angle in floats.
constexpr float PI_SINGLE = 3.1415927f;

// A NaN becomes INT32_MIN, far outside any room; values beyond the range stop at its ends.
inline int32_t Collision_Saturate(double value)
{
    if (std::isnan(value) || value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

inline int32_t Collision_Rint(float value)
{
    return Collision_Saturate(std::rint(static_cast<double>(value)));
}

inline int32_t Collision_Trunc(float value)
{
    return Collision_Saturate(std::trunc(static_cast<double>(value)));
}

// An int64 result of box arithmetic back into int32.
inline int32_t Collision_Clamp(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}
