// Operators of compiled code: the left operand's kind picks the rule; integers wrap, reals stay reals.
#include "core/rvalue.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"

// Two's-complement arithmetic without signed overflow.
static int32_t Wrap32Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// The unsigned subtraction is defined for all inputs: INT32_MIN - 1 gives INT32_MAX.
static int32_t Wrap32Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
static int32_t Wrap32Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
static int64_t Wrap64Add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
static int64_t Wrap64Sub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
static int64_t Wrap64Mul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

// Integer quotient and remainder; the most negative value by -1 wraps (remainder 0) instead of trapping.
// A zero divisor is the caller's.
static int32_t Div32(int32_t a, int32_t b) { return b == -1 ? Wrap32Sub(0, a) : a / b; }
// The remainder takes the sign of the dividend: -7 by 3 gives -1.
static int32_t Mod32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
static int64_t Div64(int64_t a, int64_t b) { return b == -1 ? Wrap64Sub(0, a) : a / b; }
static int64_t Mod64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// Overwrites the value without releasing it, so a caller whose value holds a string must release
// that first. Clearing the flags also drops any attributes.
static void SetNumber(RValue* v, double x)
{
    v->real = x;
    v->flags = 0;
    v->kind = VALUE_REAL;
}

static void SetInt64(RValue* v, int64_t n)
{
    v->v64 = n;
    v->flags = 0;
    v->kind = VALUE_INT64;
}

// Reads a real directly; other kinds, bools included, go through the general conversion.
static double RealOf(const RValue* w)
{
    return RValue_Kind(w) == VALUE_REAL ? w->real : RValue_ToReal(w);
}

// For string values only, since it reads the record pointer without checking the kind. A missing
// record or text reads as the empty string, so callers never handle null.
static const char* TextOf(const RValue* v)
{
    return v->str && v->str->text ? v->str->text : "";
}

static bool IsNumberOrBool(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_BOOL;
}

// Renders both operands into the message. RaiseError may throw or, while errors are being caught,
// return, so the builders are freed on both paths. After a return the caller carries on with its
// operand as it stands.
void RValue_ReportBadOperands(const char* op, const RValue* v, const RValue* w)
{
    StringBuilder left = {};
    StringBuilder right = {};
    try {
        StringBuilder_AppendValue(&left, v);
        StringBuilder_AppendValue(&right, w);
        RaiseError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, StringBuilder_Text(&left),
                   static_cast<int>(RValue_Kind(v)), StringBuilder_Text(&right), static_cast<int>(RValue_Kind(w)));
    } catch (...) {
        StringBuilder_Free(&left);
        StringBuilder_Free(&right);
        throw;
    }
    StringBuilder_Free(&left);
    StringBuilder_Free(&right);
}

// v's text followed by w's; a sole holder of its record grows the text in place.
int64_t g_StringLengthLimit = REPEAT_STRING_MAX_BYTES;

bool Operators_JoinFits(size_t la, size_t lb)
{
    // The terminator is not counted, and a result exactly at the limit is accepted.
    if (la + lb <= static_cast<uint64_t>(g_StringLengthLimit))
        return true;
    RaiseError("unable to add strings: result too long");
    return false;
}

// Grows the left text in place when nobody else can see it, and otherwise joins both texts in a
// new record. If the length check fails and RaiseError returns, the left operand keeps its old
// text.
static void Operators_AppendAssign(RValue* v, const RValue* w)
{
    const char* a = TextOf(v);
    const char* b = TextOf(w);
    size_t la = v->str && v->str->text ? static_cast<size_t>(v->str->length) : 0;
    size_t lb = w->str && w->str->text ? static_cast<size_t>(w->str->length) : 0;
    if (!Operators_JoinFits(la, lb))
        return;
    RefString* record = v->str;
    // Growing in place needs a sole holder and a text block separate from the record, since an
    // inline text cannot be reallocated alone. Shared one-byte records fail the count test because
    // their table keeps a reference. The last test covers s += s: reallocating could move the text
    // that b still points into.
    if (record && record->count == 1 && record->text && !RefString_IsInline(record) && w->str != record) {
        char* text = static_cast<char*>(MemoryManager::ReAlloc(record->text, la + lb + 1, __FILE__, __LINE__));
        if (!text)
            return;
        // Copies one byte more than the length, to bring the terminator along. With "ab" and "cd",
        // three bytes land at offset 2 and the length becomes 4.
        std::memcpy(text + la, b, lb + 1);
        record->text = text;
        record->length = static_cast<int32_t>(la + lb);
        return;
    }
    // A new record whose text is joined in place, in the record's own block.
    RefString* joined = RefString_CreateInline(la + lb);
    std::memcpy(joined->text, a, la);
    std::memcpy(joined->text + la, b, lb);
    // Released only after both copies, because a, and b when the operands share a record, point
    // into the old text.
    RValue_Release(v);
    v->str = joined;
    v->kind = VALUE_STRING;
}

// The left kind decides the result. An int32 plus a real becomes a real (7 + 0.5 gives 7.5), but
// an int32 plus an int64 stays an int32 and wraps. Strings join only with strings; a number on the
// right raises and leaves the text unchanged.
RValue* RValue_AddAssignSlow(RValue* v, const RValue* w)
{
    uint32_t kw = RValue_Kind(w);
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // Bools share the real field, so one addition serves both kinds.
    case VALUE_BOOL:
        v->real += RealOf(w);
        break;
    case VALUE_STRING:
        if (kw == VALUE_STRING)
            Operators_AppendAssign(v, w);
        else
            RaiseError("unable to add a number to string");
        break;
    case VALUE_INT32:
        if (kw == VALUE_REAL)
            SetNumber(v, static_cast<double>(v->v32) + w->real);
        else
            v->v32 = Wrap32Add(v->v32, RValue_ToInt32(w));
        break;
    case VALUE_INT64:
        if (kw == VALUE_REAL)
            SetNumber(v, static_cast<double>(v->v64) + w->real);
        else
            v->v64 = Wrap64Add(v->v64, RValue_ToInt64(w));
        break;
    default:
        RValue_ReportBadOperands("+=", v, w);
        break;
    }
    return v;
}

// Follows the kind rules of addition, except that a string on the left is converted to a number
// and the result is a real.
RValue* RValue_SubAssign(RValue* v, const RValue* w)
{
    uint32_t kw = RValue_Kind(w);
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        v->real -= RealOf(w);
        break;
    case VALUE_STRING: {
        // Both operands are read before the release, since the right one may be the same value or
        // share its record.
        double left = RValue_ToReal(v);
        double right = RealOf(w);
        RValue_Release(v);
        SetNumber(v, left - right);
        break;
    }
    case VALUE_INT32:
        if (kw == VALUE_REAL)
            SetNumber(v, static_cast<double>(v->v32) - w->real);
        else
            v->v32 = Wrap32Sub(v->v32, RValue_ToInt32(w));
        break;
    case VALUE_INT64:
        if (kw == VALUE_REAL)
            SetNumber(v, static_cast<double>(v->v64) - w->real);
        else
            v->v64 = Wrap64Sub(v->v64, RValue_ToInt64(w));
        break;
    default:
        RValue_ReportBadOperands("-=", v, w);
        break;
    }
    return v;
}

// Unlike addition, an int32 times an int64 widens to int64 instead of wrapping at 32 bits.
// Integers multiplied by other numeric kinds give a real.
RValue* RValue_MulAssign(RValue* v, const RValue* w)
{
    uint32_t kv = RValue_Kind(v);
    uint32_t kw = RValue_Kind(w);
    // Tested before the switch, which would convert the string to a number instead. The number
    // must be on the left: 3 * "ab" gives "ababab", while a string on the left is reported as a
    // bad operand.
    if (kw == VALUE_STRING && (IsNumberOrBool(kv) || kv == VALUE_INT32 || kv == VALUE_INT64)) {
        RValue_RepeatString(v, w);
        return v;
    }
    switch (kv) {
    case VALUE_REAL:
    case VALUE_BOOL:
        v->real *= RealOf(w);
        break;
    case VALUE_INT32:
        if (kw == VALUE_INT64)
            SetInt64(v, Wrap64Mul(v->v32, w->v64));
        else if (kw == VALUE_INT32)
            v->v32 = Wrap32Mul(v->v32, w->v32);
        else
            SetNumber(v, static_cast<double>(v->v32) * RealOf(w));
        break;
    case VALUE_INT64:
        if (kw == VALUE_INT64)
            v->v64 = Wrap64Mul(v->v64, w->v64);
        else if (kw == VALUE_INT32)
            v->v64 = Wrap64Mul(v->v64, w->v32);
        else
            SetNumber(v, static_cast<double>(v->v64) * RealOf(w));
        break;
    default:
        RValue_ReportBadOperands("*=", v, w);
        break;
    }
    return v;
}

// Integer division; a zero divisor gives the number (double of a) / 0, as a number would.
static void DivInt64Into(RValue* v, int64_t a, int64_t b)
{
    // By IEEE rules 5 / 0 gives infinity, -5 / 0 negative infinity and 0 / 0 a NaN.
    if (b == 0)
        SetNumber(v, static_cast<double>(a) / 0.0);
    else
        SetInt64(v, Div64(a, b));
}

// Two integers divide as integers and truncate toward zero: 7 / 2 gives 3, while 7 / 2.0 gives the
// real 3.5. An int32 divided by an int64 gives an int64.
RValue* RValue_DivAssign(RValue* v, const RValue* w)
{
    uint32_t kw = RValue_Kind(w);
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (kw == VALUE_PTR)
            RValue_ReportBadOperands("/=", v, w);
        else
            v->real /= RealOf(w);
        break;
    case VALUE_STRING: {
        // Converted before the release, for the same reason as in subtraction: the right operand
        // may share the record.
        double left = RValue_ToReal(v);
        double right = RealOf(w);
        RValue_Release(v);
        SetNumber(v, left / right);
        break;
    }
    case VALUE_INT32:
        if (kw == VALUE_INT64)
            DivInt64Into(v, v->v32, w->v64);
        else if (kw == VALUE_INT32) {
            // The result turns into a real only for a zero divisor; otherwise the value stays an
            // int32.
            if (w->v32 == 0)
                SetNumber(v, static_cast<double>(v->v32) / 0.0);
            else
                v->v32 = Div32(v->v32, w->v32);
        } else
            SetNumber(v, static_cast<double>(v->v32) / RealOf(w));
        break;
    case VALUE_INT64:
        if (kw == VALUE_PTR)
            RValue_ReportBadOperands("/=", v, w);
        else if (kw == VALUE_INT64 || kw == VALUE_INT32)
            DivInt64Into(v, v->v64, kw == VALUE_INT64 ? w->v64 : w->v32);
        else
            SetNumber(v, static_cast<double>(v->v64) / RealOf(w));
        break;
    default:
        RValue_ReportBadOperands("/=", v, w);
        break;
    }
    return v;
}

// The zero check: raises and answers false when the divisor is zero (the caller then goes on only
// while error catching is on).
static bool ModDivisorOk(bool zero)
{
    if (!zero)
        return true;
    RaiseError("unable to mod by 0");
    return false;
}

// An integer remainder into v as int64; a zero divisor that catching lets through leaves a NaN.
static void ModInt64Into(RValue* v, int64_t a, int64_t b)
{
    if (ModDivisorOk(b == 0))
        SetInt64(v, Mod64(a, b));
    else
        SetNumber(v, std::nan(""));
}

// Integer pairs give an integer remainder; with a real on either side the result comes from fmod,
// so 7 % 2.5 gives 2.0. A zero divisor raises an error first, and if execution continues the
// result is a NaN.
RValue* RValue_ModAssign(RValue* v, const RValue* w)
{
    uint32_t kw = RValue_Kind(w);
    uint32_t kv = RValue_Kind(v);
    if (kw == VALUE_PTR && (IsNumberOrBool(kv) || kv == VALUE_INT32 || kv == VALUE_INT64)) {
        RValue_ReportBadOperands("%=", v, w);
        return v;
    }
    switch (kv) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double right = RealOf(w);
        // The answer can be ignored here: fmod by zero already yields a NaN, the value the integer
        // paths set by hand.
        ModDivisorOk(right == 0.0);
        v->real = std::fmod(v->real, right);
        break;
    }
    case VALUE_STRING: {
        double right = RealOf(w);
        // Checked before the release, so an error thrown here leaves the left string intact.
        ModDivisorOk(right == 0.0);
        double left = RValue_ToReal(v);
        RValue_Release(v);
        SetNumber(v, std::fmod(left, right));
        break;
    }
    case VALUE_INT32:
        if (kw == VALUE_INT64)
            ModInt64Into(v, v->v32, w->v64);
        else if (kw == VALUE_INT32) {
            // Integer remainder by zero is undefined in C++, so Mod32 must not run when the check
            // fails.
            if (ModDivisorOk(w->v32 == 0))
                v->v32 = Mod32(v->v32, w->v32);
            else
                SetNumber(v, std::nan(""));
        } else {
            double right = RealOf(w);
            ModDivisorOk(right == 0.0);
            SetNumber(v, std::fmod(static_cast<double>(v->v32), right));
        }
        break;
    case VALUE_INT64:
        if (kw == VALUE_INT64 || kw == VALUE_INT32)
            ModInt64Into(v, v->v64, kw == VALUE_INT64 ? w->v64 : w->v32);
        else {
            double right = RealOf(w);
            ModDivisorOk(right == 0.0);
            SetNumber(v, std::fmod(static_cast<double>(v->v64), right));
        }
        break;
    default:
        RValue_ReportBadOperands("%=", v, w);
        break;
    }
    return v;
}

// Boxes a number as a temporary right or left operand. An int32 passed here is exact but arrives
// as a real, which decides the kind of the result.
static RValue NumberValue(double x)
{
    RValue n;
    SetNumber(&n, x);
    return n;
}

static RValue Int64Value(int64_t x)
{
    RValue n;
    SetInt64(&n, x);
    return n;
}

// Adds a plain integer without boxing it, so an int32 or int64 on the left keeps its kind and
// wraps.
RValue* RValue_AddAssignInt(RValue* v, int32_t n)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: v->real += n; break;
    case VALUE_STRING: RaiseError("unable to add a number to string"); break;
    case VALUE_INT32: v->v32 = Wrap32Add(v->v32, n); break;
    case VALUE_INT64: v->v64 = Wrap64Add(v->v64, n); break;
    // The integer is boxed only here, because the report needs a value to print.
    default: {
        RValue right = NumberValue(n);
        RValue_ReportBadOperands("+=", v, &right);
        break;
    }
    }
    return v;
}

RValue* RValue_AddAssignInt64(RValue* v, int64_t n)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // The conversion rounds integers that a double cannot hold, such as 2^53 + 1.
    case VALUE_BOOL: v->real += static_cast<double>(n); break;
    case VALUE_STRING: RaiseError("unable to add a number to string"); break;
    // The left kind wins: the result stays int32, with n reduced to 32 bits before the addition.
    case VALUE_INT32: v->v32 = Wrap32Add(v->v32, Int64_Low32(n)); break;
    case VALUE_INT64: v->v64 = Wrap64Add(v->v64, n); break;
    default: {
        RValue right = Int64Value(n);
        RValue_ReportBadOperands("+=", v, &right);
        break;
    }
    }
    return v;
}

// An integer on the left becomes a real, so 7 plus 0.5 gives 7.5 rather than 7.
RValue* RValue_AddAssignRealSlow(RValue* v, double x)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL: v->real += x; break;
    case VALUE_STRING: RaiseError("unable to add a number to string"); break;
    case VALUE_INT32: SetNumber(v, static_cast<double>(v->v32) + x); break;
    case VALUE_INT64: SetNumber(v, static_cast<double>(v->v64) + x); break;
    default: {
        RValue right = NumberValue(x);
        RValue_ReportBadOperands("+=", v, &right);
        break;
    }
    }
    return v;
}

// The value forms: a temporary copy of the left operand takes the in-place operation, and the result
// is copied from it; the copy is released on every exit.
template <typename InPlace>
static void ValueForm(RValue* result, RValue left, InPlace apply)
{
    struct Temp {
        RValue value;
        ~Temp() { RValue_Release(&value); }
    } t{left};
    // If this throws, the result has not been written yet and Temp still releases the copy. If an
    // error was raised but returned, the result is whatever the operation left: "ab" + 1 yields
    // "ab".
    apply(&t.value);
    // Written last, so the operation has finished reading the right operand by then. The result's
    // earlier content is not released; callers pass storage that owns nothing.
    RValue_InitCopy(result, &t.value);
}

// Gives the value forms a left operand of their own, so the in-place operation does not change the
// caller's value.
static RValue CopyOf(const RValue* v)
{
    RValue copy;
    RValue_InitCopy(&copy, v);
    return copy;
}

void RValue_Add(RValue* result, const RValue* v, const RValue* w)
{
    // One OR tests both kinds. It singles out two reals as long as VALUE_REAL has no kind bits
    // set, for then a bit from either operand shows in the result.
    if (((v->kind | w->kind) & RVALUE_KIND_MASK) == VALUE_REAL) {
        SetNumber(result, v->real + w->real);
        return;
    }
    ValueForm(result, CopyOf(v), [w](RValue* t) { RValue_AddAssignSlow(t, w); });
}

void RValue_Sub(RValue* result, const RValue* v, const RValue* w)
{
    ValueForm(result, CopyOf(v), [w](RValue* t) { RValue_SubAssign(t, w); });
}

void RValue_Mul(RValue* result, const RValue* v, const RValue* w)
{
    ValueForm(result, CopyOf(v), [w](RValue* t) { RValue_MulAssign(t, w); });
}

void RValue_Div(RValue* result, const RValue* v, const RValue* w)
{
    ValueForm(result, CopyOf(v), [w](RValue* t) { RValue_DivAssign(t, w); });
}

// Keeps an integer left operand an integer: int32 7 plus 2 gives int32 9.
void RValue_AddInt(RValue* result, const RValue* v, int32_t n)
{
    ValueForm(result, CopyOf(v), [n](RValue* t) { RValue_AddAssignInt(t, n); });
}

void RValue_AddInt64(RValue* result, const RValue* v, int64_t n)
{
    ValueForm(result, CopyOf(v), [n](RValue* t) { RValue_AddAssignInt64(t, n); });
}

void RValue_AddReal(RValue* result, const RValue* v, double x)
{
    ValueForm(result, CopyOf(v), [x](RValue* t) { RValue_AddAssignReal(t, x); });
}

// The integer is boxed as a real, so the result is a real even for an integer on the left: int32 7
// minus 2 gives 5.0, where RValue_AddInt would stay an int32.
void RValue_SubInt(RValue* result, const RValue* v, int32_t n)
{
    RValue right = NumberValue(n);
    RValue_Sub(result, v, &right);
}

void RValue_SubReal(RValue* result, const RValue* v, double x)
{
    RValue right = NumberValue(x);
    RValue_Sub(result, v, &right);
}

// Also boxes n as a real: int32 6 times 7 gives 42.0, with no 32-bit wrap.
void RValue_MulInt(RValue* result, const RValue* v, int32_t n)
{
    RValue right = NumberValue(n);
    RValue_Mul(result, v, &right);
}

void RValue_MulReal(RValue* result, const RValue* v, double x)
{
    RValue right = NumberValue(x);
    RValue_Mul(result, v, &right);
}

// Boxed as an int64, so an int32 or int64 on the left is multiplied as integers and gives an
// int64, wrapping at 64 bits.
void RValue_MulInt64(RValue* result, const RValue* v, int64_t n)
{
    RValue right = Int64Value(n);
    RValue_Mul(result, v, &right);
}

void RValue_DivReal(RValue* result, const RValue* v, double x)
{
    RValue right = NumberValue(x);
    RValue_Div(result, v, &right);
}

// With n boxed as a real, the remainder comes from fmod for integers too: int32 7 by 3 gives 1.0,
// and n = 0 goes through the zero check.
void RValue_ModInt(RValue* result, const RValue* v, int32_t n)
{
    RValue right = NumberValue(n);
    ValueForm(result, CopyOf(v), [&right](RValue* t) { RValue_ModAssign(t, &right); });
}

// The number is now the left operand and its real kind picks the rule. A string on the right is
// converted to a number, whereas RValue_AddInt raises for a string on the left.
void RValue_IntAdd(RValue* result, int32_t n, const RValue* w)
{
    ValueForm(result, NumberValue(n), [w](RValue* t) { RValue_AddAssign(t, w); });
}

// Keeps the number on the left, so a string on the right is repeated n times instead of being
// reported.
void RValue_IntMul(RValue* result, int32_t n, const RValue* w)
{
    ValueForm(result, NumberValue(n), [w](RValue* t) { RValue_MulAssign(t, w); });
}

// Subtraction does not commute, so x has to be the left operand; the result is a real.
void RValue_RealSub(RValue* result, double x, const RValue* w)
{
    ValueForm(result, NumberValue(x), [w](RValue* t) { RValue_SubAssign(t, w); });
}

// The report flag goes to the general compare; the equality tests pass false and the ordering
// tests true.
static int CompareWithInt(const RValue* v, int32_t n, bool report)
{
    RValue right = NumberValue(n);
    return RValue_Compare(v, &right, report, Math_Epsilon);
}

// A number against n, as the three-way compare orders two numbers: within the epsilon they are equal,
// a NaN difference orders above.
static bool IsNumber(const RValue* v)
{
    return RValue_Kind(v) == VALUE_REAL;
}

static int CompareNumberWithInt(double x, int32_t n)
{
    double d = x - n;
    // A NaN fails this test and the one below, and so returns 1: against any integer it counts as
    // greater and not equal, never as less.
    if (std::fabs(d) <= Math_Epsilon)
        return 0;
    return d < 0 ? -1 : 1;
}

// Reals take the direct comparison, and other kinds are compared through a boxed integer. Both use
// the same epsilon, so a real within it of n counts as equal.
bool RValue_EqualsInt(const RValue* v, int32_t n)
{
    return (IsNumber(v) ? CompareNumberWithInt(v->real, n) : CompareWithInt(v, n, false)) == 0;
}

bool RValue_NotEqualsInt(const RValue* v, int32_t n)
{
    return (IsNumber(v) ? CompareNumberWithInt(v->real, n) : CompareWithInt(v, n, false)) != 0;
}

bool RValue_LessInt(const RValue* v, int32_t n)
{
    return (IsNumber(v) ? CompareNumberWithInt(v->real, n) : CompareWithInt(v, n, true)) == -1;
}

bool RValue_GreaterInt(const RValue* v, int32_t n)
{
    return (IsNumber(v) ? CompareNumberWithInt(v->real, n) : CompareWithInt(v, n, true)) == 1;
}

bool RValue_LessEqualInt(const RValue* v, int32_t n)
{
    int c = IsNumber(v) ? CompareNumberWithInt(v->real, n) : CompareWithInt(v, n, true);
    // Compared with -1 and 0 one by one rather than as c <= 0, so any other negative answer of the
    // general compare does not count as less or equal.
    return c == -1 || c == 0;
}

bool RValue_GreaterEqualInt(const RValue* v, int32_t n)
{
    int c = IsNumber(v) ? CompareNumberWithInt(v->real, n) : CompareWithInt(v, n, true);
    // As above, only the two exact answers count.
    return c == 0 || c == 1;
}

// Replaces the count with the repeated text, in the same value. The count is converted to an int32
// first. When the result would be too long and RaiseError returns, the value still holds the
// number.
void RValue_RepeatString(RValue* count, const RValue* w)
{
    int32_t times = RValue_ToInt32(count);
    const char* text = RValue_Kind(w) == VALUE_STRING ? TextOf(w) : "";
    // Measured up to the first zero byte, not taken from the record's length.
    int64_t length = static_cast<int64_t>(std::strlen(text));
    // A zero or negative count gives the empty string, not an error.
    if (times <= 0 || length == 0) {
        RValue_SetString(count, "");
        count->flags = 0;
        return;
    }
    int64_t total = length * times; // below 2^31 x 2^31: no 64-bit overflow
    if (total > g_StringLengthLimit) {
        RaiseError("unable to repeat string: result too long");
        return;
    }
    RefString* record = RefString_CreateInline(static_cast<size_t>(total));
    if (!record)
        return;
    // Each round writes at its own offset: "ab" three times fills offsets 0, 2 and 4 of a 6-byte
    // text.
    for (int64_t i = 0; i < times; i++)
        std::memcpy(record->text + i * length, text, static_cast<size_t>(length));
    // The number is given up only once the new text is complete.
    RValue_Release(count);
    count->str = record;
    count->kind = VALUE_STRING;
}
