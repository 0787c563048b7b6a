// The Math object: eight constants and eighteen functions over numbers.
#pragma once

struct RValue;
class CInstance;
class ZyObjectBase;

// A new plain object of class "Math" (prototype Object.prototype) with the constants and the
// functions, attributes 0, every function with "length" 0.
ZyObjectBase* JS_NewMathObject();

// One argument: NaN without it; a failed ToNumber throws a TypeError "NoMessage".
void F_JS_Math_abs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_acos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_asin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_atan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_ceil(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_cos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_exp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_floor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_log(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_sin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_sqrt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_tan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Halves to the even neighbour; NaN, the infinities and values outside int64 give -2^63.
void F_JS_Math_round(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Two arguments, NaN with fewer.
void F_JS_Math_atan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_pow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Any number of arguments: -Infinity (max) or +Infinity (min) without; NaN once met stays.
void F_JS_Math_max(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Math_min(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The next value of the runtime's generator over 2^32: in [0, 1).
void F_JS_Math_random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Math.round of a number.
double JS_MathRound(double x);
// Math.pow of two numbers.
double JS_MathPow(double base, double exponent);
