// The maths family: string, array, maths, random, type and weak-reference builtins, their registration
// and the direct forms compiled game code calls instead of the builtin table. The method builtins, which
// find instances by id, are instance/'s.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

struct RValue;
class CInstance;

#define MATH_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Strings.
MATH_BUILTIN(F_StringFormat);
MATH_BUILTIN(F_Chr);
MATH_BUILTIN(F_AnsiChar);
MATH_BUILTIN(F_Ord);
MATH_BUILTIN(F_StringLength);
MATH_BUILTIN(F_StringByteLength);
MATH_BUILTIN(F_StringPosBuiltin);
MATH_BUILTIN(F_StringPosExt);
MATH_BUILTIN(F_StringLastPos);
MATH_BUILTIN(F_StringLastPosExt);
MATH_BUILTIN(F_StringCopy);
MATH_BUILTIN(F_StringCharAt);
MATH_BUILTIN(F_StringOrdAt);
MATH_BUILTIN(F_StringByteAtBuiltin);
MATH_BUILTIN(F_StringSetByteAt);
MATH_BUILTIN(F_StringDelete);
MATH_BUILTIN(F_StringInsert);
MATH_BUILTIN(F_StringLower);
MATH_BUILTIN(F_StringUpper);
MATH_BUILTIN(F_StringRepeat);
MATH_BUILTIN(F_StringLetters);
MATH_BUILTIN(F_StringDigits);
MATH_BUILTIN(F_StringLettersDigits);
MATH_BUILTIN(F_StringReplace);
MATH_BUILTIN(F_StringReplaceAll);
MATH_BUILTIN(F_StringCount);
MATH_BUILTIN(F_StringHashToNewline);

// Arrays.
MATH_BUILTIN(F_ArrayLength);
MATH_BUILTIN(F_ArrayLength2D);
MATH_BUILTIN(F_ArrayHeight2D);
MATH_BUILTIN(F_ArrayGetBuiltin);
MATH_BUILTIN(F_ArraySetBuiltin);
MATH_BUILTIN(F_ArraySetPre);
MATH_BUILTIN(F_ArraySetPost);
MATH_BUILTIN(F_ArrayGet2D);
MATH_BUILTIN(F_ArraySet2DBuiltin);
MATH_BUILTIN(F_ArraySet2DPre);
MATH_BUILTIN(F_ArraySet2DPost);
MATH_BUILTIN(F_ArrayEquals);
MATH_BUILTIN(F_ArrayCreate);
MATH_BUILTIN(F_ArrayCopy);
MATH_BUILTIN(F_ArrayResize);
MATH_BUILTIN(F_ArrayPush);
MATH_BUILTIN(F_ArrayPop);
MATH_BUILTIN(F_ArrayInsert);
MATH_BUILTIN(F_ArrayDelete);
MATH_BUILTIN(F_ArraySort);
MATH_BUILTIN(F_ArraySetOwnerBuiltin);

// Random.
MATH_BUILTIN(F_RandomBuiltin);
MATH_BUILTIN(F_RandomRangeBuiltin);
MATH_BUILTIN(F_IRandomBuiltin);
MATH_BUILTIN(F_IRandomRangeBuiltin);
MATH_BUILTIN(F_RandomSetSeed);
MATH_BUILTIN(F_RandomGetSeed);
MATH_BUILTIN(F_Randomize);

// Rounding, powers, logarithms, trigonometry.
MATH_BUILTIN(F_AbsBuiltin);
MATH_BUILTIN(F_Round);
MATH_BUILTIN(F_Floor);
MATH_BUILTIN(F_Ceil);
MATH_BUILTIN(F_SignBuiltin);
MATH_BUILTIN(F_Frac);
MATH_BUILTIN(F_Sqrt);
MATH_BUILTIN(F_Sqr);
MATH_BUILTIN(F_Exp);
MATH_BUILTIN(F_Ln);
MATH_BUILTIN(F_Log2);
MATH_BUILTIN(F_Log10);
MATH_BUILTIN(F_SinBuiltin);
MATH_BUILTIN(F_CosBuiltin);
MATH_BUILTIN(F_Tan);
MATH_BUILTIN(F_ArcSin);
MATH_BUILTIN(F_ArcCos);
MATH_BUILTIN(F_ArcTan);
MATH_BUILTIN(F_ArcTan2);
MATH_BUILTIN(F_DSin);
MATH_BUILTIN(F_DCos);
MATH_BUILTIN(F_DTan);
MATH_BUILTIN(F_DArcSin);
MATH_BUILTIN(F_DArcCos);
MATH_BUILTIN(F_DArcTan);
MATH_BUILTIN(F_DArcTan2);
MATH_BUILTIN(F_DegToRadBuiltin);
MATH_BUILTIN(F_RadToDeg);
MATH_BUILTIN(F_Power);
MATH_BUILTIN(F_Logn);

// Many arguments, interpolation.
MATH_BUILTIN(F_MinBuiltin);
MATH_BUILTIN(F_MaxBuiltin);
MATH_BUILTIN(F_Mean);
MATH_BUILTIN(F_Median);
MATH_BUILTIN(F_ChooseBuiltin);
MATH_BUILTIN(F_Clamp);
MATH_BUILTIN(F_Lerp);

// Geometry, epsilon, angles.
MATH_BUILTIN(F_PointDistance);
MATH_BUILTIN(F_PointDirectionBuiltin);
MATH_BUILTIN(F_LengthdirXBuiltin);
MATH_BUILTIN(F_LengthdirYBuiltin);
MATH_BUILTIN(F_PointDistance3D);
MATH_BUILTIN(F_DotProduct);
MATH_BUILTIN(F_DotProductNormalised);
MATH_BUILTIN(F_DotProduct3D);
MATH_BUILTIN(F_DotProduct3DNormalised);
MATH_BUILTIN(F_MathSetEpsilon);
MATH_BUILTIN(F_MathGetEpsilon);
MATH_BUILTIN(F_AngleDifference);

// Type tests, conversions, methods, weak references.
MATH_BUILTIN(F_IsBool);
MATH_BUILTIN(F_IsReal);
MATH_BUILTIN(F_IsNumeric);
MATH_BUILTIN(F_IsString);
MATH_BUILTIN(F_IsArray);
MATH_BUILTIN(F_IsUndefined);
MATH_BUILTIN(F_IsInt32);
MATH_BUILTIN(F_IsInt64);
MATH_BUILTIN(F_IsPtr);
MATH_BUILTIN(F_IsVec3);
MATH_BUILTIN(F_IsVec4);
MATH_BUILTIN(F_IsMatrix);
MATH_BUILTIN(F_IsStruct);
MATH_BUILTIN(F_ZyAsm);
MATH_BUILTIN(F_IsMethod);
MATH_BUILTIN(F_IsNanBuiltin);
MATH_BUILTIN(F_IsInfinity);
MATH_BUILTIN(F_Typeof);
MATH_BUILTIN(F_Instanceof);
MATH_BUILTIN(F_Real);
MATH_BUILTIN(F_Bool);
MATH_BUILTIN(F_StringBuiltin);
MATH_BUILTIN(F_Int64);
MATH_BUILTIN(F_Ptr);
MATH_BUILTIN(F_WeakRefCreate);
MATH_BUILTIN(F_WeakRefAlive);
MATH_BUILTIN(F_WeakRefAnyAlive);

#undef MATH_BUILTIN

// Direct forms: plain native arguments, the behaviour of the builtin of the same name.
void F_ArraySetOwner(int64_t owner);
void F_ArraySet(RValue* array, int32_t index, const RValue* value);
// A non-array yields undefined without an error.
RValue* F_ArrayGet(RValue* result, RValue* array, int32_t index, bool forWrite);
void F_ArraySet2D(RValue* array, int32_t row, int32_t column, const RValue* value);
double F_RandomRange(double a, double b);
double F_IRandomRange(int64_t a, int64_t b);
double F_Random(double x);
double F_IRandom(int64_t n);
// A 63-bit draw modulo |n| with n's sign: 0 <= r < n for n > 0, n < r <= 0 for n < 0; n must not be 0.
int64_t Random_IntBelow(int64_t n);
double F_Abs(double x);
double F_Sign(double x);
double F_DegToRad(double x);
double F_Sin(double x);
// In double precision, unlike the builtin.
double F_Cos(double x);
RValue* F_Min(RValue* result, int argc, RValue** args);
RValue* F_Max(RValue* result, int argc, RValue** args);
RValue* F_Choose(RValue* result, int argc, RValue** args);
float F_PointDirection(float x1, float y1, float x2, float y2);
float F_LengthdirX(float length, float direction);
float F_LengthdirY(float length, float direction);
bool F_IsNan(const RValue* value);
// A new memory-manager text the caller frees.
char* F_String(const RValue* value);
// 0-based character index of the first occurrence; -1 when either text is empty or sub is absent.
int32_t F_StringPos(const char* sub, const char* str);
int32_t F_StringByteAt(const char* str, int32_t index);
// *buffer (a memory-manager text or null, freed here) becomes count characters of str from the
// 0-based character start.
void String_CopyRange(char** buffer, const char* str, int32_t start, int32_t count);
// *buffer becomes its text followed by str; a null buffer counts as "".
void String_Append(char** buffer, const char* str);
// Forgets the case-mapping locale, so the next case change reads the environment again.
void String_ResetCaseLocale();
