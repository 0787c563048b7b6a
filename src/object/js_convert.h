// Conversions of values by the script-object rules: to a number and to a string.
#pragma once
#include <cstdint>

struct RValue;

// The NaN that texts which are not entirely a number convert to.
constexpr uint64_t JS_NOT_A_NUMBER_BITS = 0x7fffffffffffffffULL;

// out (holding nothing) becomes a number; 0 on success. flags is 0.
int F_JS_ToNumber(RValue* out, const RValue* value, int flags);
// out (holding nothing) becomes a string the caller owns; 0 on success.
int F_JS_ToString(RValue* out, const RValue* value);
// A text read as a script number: blanks around it, hexadecimal after "0x", the infinities; else the NaN.
double JS_TextToNumber(const char* text);
