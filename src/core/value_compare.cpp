// RValue_Compare: the kind-pair rules of the three-way value comparison, and the ds precision.
#include "core/rvalue.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/string_parse.h"

// Orders two script values by choosing a rule from their pair of kinds and handing the operands to
// the helper for that rule. RValue_Compare tests the pairs in a fixed order: unset, numbers,
// texts, arrays, undefined, then addresses; a pair that matches no rule ends in Compare_Fallback.
// A difference that is NaN and a text that does not convert both give 1, so swapping the operands
// does not always flip the sign. The tolerance arrives as a parameter, and a text against a number
// ignores it.
double g_DsPrecision = 0.00000001;

// Turns a missing string or missing text into "", so strcmp and the parsers get a real pointer.
static const char* Compare_Text(const RValue* v)
{
    return v->str && v->str->text ? v->str->text : "";
}

static int Compare_Diff32(int32_t a, int32_t b)
{
    // Signed overflow would be undefined, so the subtraction is done unsigned and the sign read
    // back: 5 against 7 gives 4294967294, which is -2 as int32_t, so the result is -1.
    int32_t d = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    return d == 0 ? 0 : (d < 0 ? -1 : 1);
}

static int Compare_Diff64(int64_t a, int64_t b)
{
    int64_t d = static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    return d == 0 ? 0 : (d < 0 ? -1 : 1);
}

static int Compare_Sign(double d)
{
    // Callers settle equality first. NaN fails every ordering test, so it is named here to land on
    // 1.
    return (d >= 0.0 || std::isnan(d)) ? 1 : -1;
}

static int Compare_Reals(double a, double b, double tolerance)
{
    double d = a - b;
    // Infinity minus the same infinity is NaN; without this step two equal infinities would come
    // out as 1.
    if (std::isnan(d) && std::isinf(a) && std::isinf(b))
        d = 0.0;
    if (std::fabs(d) <= tolerance)
        return 0;
    return Compare_Sign(d);
}

static int Compare_Floats(float a, float b, double tolerance)
{
    // Real against int32 is compared in single precision: int32 16777217 rounds to 16777216.0f and
    // so equals real 16777216.
    float d = a - b;
    if (std::fabs(static_cast<double>(d)) <= tolerance)
        return 0;
    return (d >= 0.0f || std::isnan(d)) ? 1 : -1;
}

// A number-like operand read as a double (number, bool) or an integer (int32, int64).
static double Compare_AsReal(const RValue* v, uint32_t kind)
{
    // An int32 would fall through to the real read, so Compare_Numbers sends those pairs to
    // Compare_Floats instead. Int64 values beyond 2^53 are rounded.
    return kind == VALUE_INT64 ? static_cast<double>(v->v64) : v->real;
}

static int64_t Compare_AsInt64(const RValue* v, uint32_t kind)
{
    switch (kind) {
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        return v->v64;
    default: // bool
        return Number_TruncInt64(v->real);
    }
}

static bool Compare_IsNumberLike(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The kinds that an unset, array or undefined operand meets with its own rule.
static bool Compare_IsPeerOfSpecial(uint32_t kind)
{
    return Compare_IsNumberLike(kind) || kind == VALUE_OBJECT;
}

static int Compare_Fallback(uint32_t kindA)
{
    // Reached by pairs without a rule: a real on the left against a struct gives -1, while the
    // struct on the left gives 1.
    return kindA != VALUE_REAL ? 1 : -1;
}

// Number-like against number-like (rules for tolerance, single precision and integer differences).
static int Compare_Numbers(const RValue* a, uint32_t ka, const RValue* b, uint32_t kb, double tolerance)
{
    bool realA = ka == VALUE_REAL || ka == VALUE_BOOL;
    bool realB = kb == VALUE_REAL || kb == VALUE_BOOL;
    if (realA && realB)
        return Compare_Reals(a->real, b->real, tolerance);
    if ((ka == VALUE_REAL && kb == VALUE_INT64) || (ka == VALUE_INT64 && kb == VALUE_REAL))
        return Compare_Reals(Compare_AsReal(a, ka), Compare_AsReal(b, kb), tolerance);
    if (ka == VALUE_REAL && kb == VALUE_INT32)
        return Compare_Floats(static_cast<float>(a->real), static_cast<float>(b->v32), tolerance);
    if (ka == VALUE_INT32 && kb == VALUE_REAL)
        return Compare_Floats(static_cast<float>(a->v32), static_cast<float>(b->real), tolerance);
    // Only integer pairs remain, each with at least one int32 or int64 side.
    if (ka == VALUE_INT64 || kb == VALUE_INT64)
        return Compare_Diff64(Compare_AsInt64(a, ka), Compare_AsInt64(b, kb));
    // A bool is stored as a real, so it is cut to an integer here: 0.7 counts as 0.
    int32_t ia = ka == VALUE_INT32 ? a->v32 : Number_TruncInt32(a->real);
    int32_t ib = kb == VALUE_INT32 ? b->v32 : Number_TruncInt32(b->real);
    return Compare_Diff32(ia, ib);
}

// A text against a number-like value; textFirst tells which side the text is on.
static int Compare_TextNumber(const RValue* text, const RValue* number, uint32_t kind, bool textFirst, bool report)
{
    const char* s = Compare_Text(text);
    bool failed = false;
    switch (kind) {
    case VALUE_REAL: {
        double t = StringToReal(s, report, &failed);
        // Text that is not a number gives 1 on whichever side it stands; textFirst only orients
        // the sign of successful conversions.
        if (failed)
            return 1;
        double x = textFirst ? t : number->real;
        double y = textFirst ? number->real : t;
        double d = x - y;
        if (std::isnan(d) && std::isinf(x) && std::isinf(y))
            d = 0.0;
        return d == 0.0 ? 0 : Compare_Sign(d);
    }
    case VALUE_INT32: {
        int64_t t = StringToInt64(s, report, &failed);
        if (failed)
            return 1;
        // Only the low 32 bits take part, so text that parses to 4294967297 equals int32 1.
        int32_t t32 = Int64_Low32(t);
        return textFirst ? Compare_Diff32(t32, number->v32) : Compare_Diff32(number->v32, t32);
    }
    case VALUE_INT64: {
        int64_t t = StringToInt64(s, report, &failed);
        if (failed)
            return 1;
        return textFirst ? Compare_Diff64(t, number->v64) : Compare_Diff64(number->v64, t);
    }
    default: { // bool
        int32_t t = StringToBool(s, report, &failed) ? 1 : 0;
        if (failed)
            return 1;
        int32_t n = Number_TruncInt32(number->real);
        return textFirst ? Compare_Diff32(t, n) : Compare_Diff32(n, t);
    }
    }
}

static int Compare_Texts(const RValue* a, const RValue* b)
{
    int r = std::strcmp(Compare_Text(a), Compare_Text(b));
    bool absentA = !a->str || !a->str->text;
    bool absentB = !b->str || !b->str->text;
    // An absent text equals an empty one, because r is 0 then. Against "a" it gives 1 in both
    // directions.
    if (r != 0 && (absentA || absentB))
        return 1; // an absent text is unordered against a non-empty one
    return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

static int Compare_Addresses(const void* a, const void* b)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a);
    uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x == y ? 0 : (x < y ? 1 : -1);
}

int RValue_Compare(const RValue* a, const RValue* b, bool report, double tolerance)
{
    uint32_t ka = RValue_Kind(a);
    uint32_t kb = RValue_Kind(b);

    // Must come first, before the array and fallback rules can take an unset operand. Unset
    // against a string, pointer or undefined is not covered here and ends in Compare_Fallback with
    // 1.
    if ((ka == VALUE_UNSET && (kb == VALUE_UNSET || kb == VALUE_ARRAY || Compare_IsPeerOfSpecial(kb)))
        || (kb == VALUE_UNSET && (ka == VALUE_ARRAY || Compare_IsPeerOfSpecial(ka)))) {
        RaiseError("Cannot compare unset variables");
        return 0;
    }
    if (Compare_IsNumberLike(ka) && Compare_IsNumberLike(kb))
        return Compare_Numbers(a, ka, b, kb, tolerance);
    if (ka == VALUE_STRING && Compare_IsNumberLike(kb))
        return Compare_TextNumber(a, b, kb, true, report);
    if (kb == VALUE_STRING && Compare_IsNumberLike(ka))
        return Compare_TextNumber(b, a, ka, false, report);
    if (ka == VALUE_STRING && kb == VALUE_STRING)
        return Compare_Texts(a, b);

    if (ka == VALUE_ARRAY || kb == VALUE_ARRAY) {
        // Arrays are equal by identity, not by contents: both must share the same non-null array.
        if (ka == VALUE_ARRAY && kb == VALUE_ARRAY)
            return (a->arr && a->arr == b->arr) ? 0 : 1;
        // An array value without an array behind it equals undefined.
        if (ka == VALUE_UNDEFINED)
            return b->arr ? 1 : 0;
        if (kb == VALUE_UNDEFINED)
            return a->arr ? 1 : 0;
        if (Compare_IsPeerOfSpecial(ka == VALUE_ARRAY ? kb : ka)) {
            if (report)
                RaiseError("Illegal array use");
            return 1;
        }
        return Compare_Fallback(ka);
    }

    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED)
        return 0;
    // Applies whichever side is undefined, so callers that only test the sign see -2 as below.
    if ((ka == VALUE_UNDEFINED && Compare_IsPeerOfSpecial(kb)) || (kb == VALUE_UNDEFINED && Compare_IsPeerOfSpecial(ka)))
        return -2;

    if ((ka == VALUE_PTR && kb == VALUE_PTR) || (ka == VALUE_OBJECT && kb == VALUE_OBJECT))
        return Compare_Addresses(a->ptr, b->ptr);
    return Compare_Fallback(ka);
}
