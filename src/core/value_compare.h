// RValue_Compare: the three-way comparison of script values, and the tolerance the containers use.
#pragma once

struct RValue;

// The containers' tolerance for number comparisons; starts at 1e-8; set by DS_SetPrecision (core/support.h).
extern double g_DsPrecision;

// 0 equal, -1 a below b, +1 a above b or unordered, -2 undefined against a number-like value.
// report makes failed text conversions and array misuse raise; unset operands always raise.
// Neither value is modified.
int RValue_Compare(const RValue* a, const RValue* b, bool report, double tolerance);
