// Operators of compiled code on values: in-place forms, value forms, and comparisons with an int32.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

// In-place forms: v op= w; each returns v. Bad operands leave v unchanged.
RValue* RValue_AddAssignSlow(RValue* v, const RValue* w);
RValue* RValue_SubAssign(RValue* v, const RValue* w);
RValue* RValue_MulAssign(RValue* v, const RValue* w);
RValue* RValue_DivAssign(RValue* v, const RValue* w);
RValue* RValue_ModAssign(RValue* v, const RValue* w);
RValue* RValue_AddAssignInt(RValue* v, int32_t n);
RValue* RValue_AddAssignInt64(RValue* v, int64_t n);
RValue* RValue_AddAssignRealSlow(RValue* v, double x);

// Numbers, the common case, add in line.
inline RValue* RValue_AddAssign(RValue* v, const RValue* w)
{
    if (((v->kind | w->kind) & RVALUE_KIND_MASK) == VALUE_REAL) {
        v->real += w->real;
        return v;
    }
    return RValue_AddAssignSlow(v, w);
}

inline RValue* RValue_AddAssignReal(RValue* v, double x)
{
    if ((v->kind & RVALUE_KIND_MASK) == VALUE_REAL) {
        v->real += x;
        return v;
    }
    return RValue_AddAssignRealSlow(v, x);
}

// Value forms: result holds nothing and receives v op w; v and w are left as they were.
void RValue_Add(RValue* result, const RValue* v, const RValue* w);
void RValue_Sub(RValue* result, const RValue* v, const RValue* w);
void RValue_Mul(RValue* result, const RValue* v, const RValue* w);
void RValue_Div(RValue* result, const RValue* v, const RValue* w);
void RValue_AddInt(RValue* result, const RValue* v, int32_t n);
void RValue_AddInt64(RValue* result, const RValue* v, int64_t n);
void RValue_AddReal(RValue* result, const RValue* v, double x);
void RValue_SubInt(RValue* result, const RValue* v, int32_t n);
void RValue_SubReal(RValue* result, const RValue* v, double x);
void RValue_MulInt(RValue* result, const RValue* v, int32_t n);
void RValue_MulReal(RValue* result, const RValue* v, double x);
void RValue_MulInt64(RValue* result, const RValue* v, int64_t n);
void RValue_DivReal(RValue* result, const RValue* v, double x);
void RValue_ModInt(RValue* result, const RValue* v, int32_t n);
void RValue_IntAdd(RValue* result, int32_t n, const RValue* w);
void RValue_IntMul(RValue* result, int32_t n, const RValue* w);
void RValue_RealSub(RValue* result, double x, const RValue* w);

// Comparisons with an int32 under the comparison epsilon. Equals and NotEquals never raise;
// the ordering forms raise for operands the compare cannot order (an array: "Illegal array use").
bool RValue_EqualsInt(const RValue* v, int32_t n);
bool RValue_NotEqualsInt(const RValue* v, int32_t n);
bool RValue_LessInt(const RValue* v, int32_t n);
bool RValue_LessEqualInt(const RValue* v, int32_t n);
bool RValue_GreaterInt(const RValue* v, int32_t n);
bool RValue_GreaterEqualInt(const RValue* v, int32_t n);

// Strings longer than this are refused by RValue_RepeatString.
constexpr int64_t REPEAT_STRING_MAX_BYTES = 2147483646;
// The longest string an addition or a repeat may make: a string's length is 32 bits, so never above
// REPEAT_STRING_MAX_BYTES; a fuzz harness lowers it so runaway doubling ends in an error, not gigabytes.
extern int64_t g_StringLengthLimit;
// Raises "unable to add strings: result too long" and answers false when la + lb is over the limit.
bool Operators_JoinFits(size_t la, size_t lb);

// count becomes w's text repeated RValue_ToInt32 (count) times; empty for a count of 0 or less or a
// non-string w.
void RValue_RepeatString(RValue* count, const RValue* w);
// Raises "invalid type for <op> lhs=... (type=...), rhs=... (type=...)".
void RValue_ReportBadOperands(const char* op, const RValue* v, const RValue* w);
