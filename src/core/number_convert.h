// Values read as numbers by the script-object rules: texts with blanks, hexadecimal and the infinities.
#pragma once
#include <cstdint>

struct RValue;

// The NaN that texts which are not entirely a number convert to.
constexpr uint64_t JS_NOT_A_NUMBER_BITS = 0x7fffffffffffffffULL;

// A text read as a script number: blanks around it, hexadecimal after "0x", the infinities; else the NaN.
double JS_TextToNumber(const char* text);
// The number of any value: a struct through its text form, undefined and kinds without one as NaN.
double JS_ValueToNumber(const RValue* value);
// out (holding nothing) becomes a number; 0 on success. flags is 0.
int F_JS_ToNumber(RValue* out, const RValue* value, int flags);
