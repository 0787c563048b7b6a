// Conversions of single values to native numbers, bools and hash keys, with their own short messages.
#pragma once
#include <cmath>
#include <cstdint>

struct RValue;

// Truncation toward zero; NaN and values outside the integer's range give its smallest value.
inline int64_t Number_TruncInt64(double x)
{
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(x);
}

inline int32_t Number_TruncInt32(double x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

// The low 32 bits, without an implementation-defined narrowing.
inline int32_t Int64_Low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Each raises on a kind it cannot convert and then gives 0 (false); a null string gives 0 silently.
double RValue_ToReal(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
// A string is read as hexadecimal; a struct gives its object's address.
int64_t RValue_ToPtr(const RValue* v);
bool RValue_ToBool(const RValue* v);

// The key of a value in hash tables keyed by values.
uint32_t RValue_ToHash(const RValue* v);

