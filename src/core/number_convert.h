// Values read as numbers by the script-object rules: texts with white space, hexadecimal and the infinities.
#pragma once
#include <cstdint>

struct RValue;

// The NaN that conversions produce.
constexpr uint64_t JS_NOT_A_NUMBER_BITS = 0x7fffffffffffffffULL;

double NumberConvert_NotANumber();
// White space of number texts: 9-13, 32, U+00A0, U+2028, and from U+00A1 every code point of
// category Zs, Zl, Zp, Cc, Cf, Cs, Co or Mc.
bool NumberConvert_IsWhiteSpace(int32_t codePoint);
// out (holding nothing) becomes the number the text spells: a real, or an int64 for hexadecimal
// texts outside the int32 range or when wide is set. Never fails.
void NumberConvert_TextToNumberValue(RValue* out, const char* text, bool wide);
// The same as a double (an int64 result converted).
double NumberConvert_TextToNumber(const char* text);
// F_JS_ToNumber as a double: NaN when the conversion fails or an exception propagates.
double NumberConvert_ValueToNumber(const RValue* value);
// out becomes a real (or an int64 for some hexadecimal texts); 0 done, 1 failed, 2 an exception
// propagates. Objects go through their primitive hook (their own, else their nearest prototype's:
// instances give their id); an object without one fails.
int F_JS_ToNumber(RValue* out, const RValue* value, int wide);
