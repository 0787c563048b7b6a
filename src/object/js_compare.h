// The comparisons of the script-object runtime: relational, loose equality and strict equality.
#pragma once

struct RValue;

// Whether x < y: result becomes the real 1 or 0, or undefined when an operand is NaN. Both operands
// become primitives first (number hint), x first when leftFirst. 0 done; 1 a conversion failed and
// a TypeError was thrown; 2 an exception propagates from a called method.
int JS_RelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
// Whether x == y: result's payload becomes 1.0 or 0.0, its kind is left alone. Reals, int32 and
// int64 all count as numbers. Codes as JS_RelationalCompare.
int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y);
// Whether x === y. Reals, int32, int64 and bools compare numerically with each other.
bool JS_StrictEquals(const RValue* x, const RValue* y);
