// The Math object: eight constants and eighteen functions over numbers.
#include "object/js_math.h"

#include <cmath>
#include <cstdint>

#include "core/gc.h"
#include "core/numbers.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_object.h"

// Builds the Math object and implements its functions on doubles. An argument passes through
// JSMath_Number, which converts it or ends the call with result unwritten; the computed double is
// then stored by JSMath_SetResult. One-argument functions are generated by a macro around
// JSMath_Unary, while rounding and powers have their own routines because their special cases
// differ from the C library's. JS_NewMathObject publishes everything from two tables.
static void JSMath_SetResult(RValue& result, double x)
{
    RValue_Release(&result);
    result.real = x;
    result.kind = VALUE_REAL;
}

// ToNumber of the argument as a double; false, after a TypeError "NoMessage" for a failed
// conversion, when the function must end.
static bool JSMath_Number(const RValue* value, double* x)
{
    RValue n = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToNumber(&n, value, 0);
    if (code == JS_FAILED)
        JS_ThrowTypeError("NoMessage");
    // A code other than JS_DONE leaves *x unset, so callers may use it only after true.
    if (code != JS_DONE)
        return false;
    *x = RValue_Kind(&n) == VALUE_INT64 ? double(n.v64) : n.real;
    return true;
}

static void JSMath_Unary(RValue& result, int argc, RValue* args, double (*f)(double))
{
    // Too few arguments give NaN without any conversion, so nothing can be thrown on this path.
    if (argc < 1) {
        JSMath_SetResult(result, NumberConvert_NotANumber());
        return;
    }
    double x;
    if (JSMath_Number(&args[0], &x))
        JSMath_SetResult(result, f(x));
}

// The lambda is needed because names such as std::fabs are overloaded: the call with a double
// picks the overload, and a lambda without captures converts to the plain function pointer
// JSMath_Unary takes.
#define MATH_UNARY(name, f)                                                                                      \
    void F_JS_Math_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)              \
    {                                                                                                            \
        (void)self, (void)other;                                                                                 \
        JSMath_Unary(result, argc, args, [](double x) { return f(x); });                                           \
    }

// Arguments outside a function's domain follow the C library: sqrt(-1) and acos(2) are NaN, and
// log(0) is -Infinity.
MATH_UNARY(abs, std::fabs)
MATH_UNARY(acos, std::acos)
MATH_UNARY(asin, std::asin)
MATH_UNARY(atan, std::atan)
MATH_UNARY(ceil, std::ceil)
MATH_UNARY(cos, std::cos)
MATH_UNARY(exp, std::exp)
MATH_UNARY(floor, std::floor)
MATH_UNARY(log, std::log)
MATH_UNARY(sin, std::sin)
MATH_UNARY(sqrt, std::sqrt)
MATH_UNARY(tan, std::tan)
MATH_UNARY(round, JS_MathRound)

double JS_MathRound(double x)
{
    const double int64Limit = 9223372036854775808.0; // 2^63
    // Written as a negated range test so that NaN, which fails every comparison, lands here too.
    // The upper bound is exclusive because 2^63 itself does not fit int64. 2.5 passes and becomes
    // 2, and 3.5 becomes 4.
    if (!(x >= -int64Limit && x < int64Limit))
        return double(INT64_MIN);
    // nearbyint keeps the rounding mode's halves-to-even and raises nothing.
    return double(int64_t(std::nearbyint(x)));
}

// The exponent truncated to int32 equals it and is odd.
static bool JSMath_OddInteger(double y)
{
    int32_t t = JS_DoubleToInt32(y);
    // 3.0 passes; 2.5 truncates to 2 and fails the comparison. An exponent beyond int32 equals no
    // int32 and so gives false.
    return double(t) == y && (t & 1) != 0;
}

double JS_MathPow(double base, double exponent)
{
    const double inf = HUGE_VAL;
    // The order of the first three tests matters: a NaN exponent gives NaN even for base 1, and a
    // zero exponent gives 1 even for a NaN base. C's pow would return 1 for pow(1, NaN).
    if (std::isnan(exponent))
        return NumberConvert_NotANumber();
    if (exponent == 0)
        return 1.0;
    if (std::isnan(base))
        return NumberConvert_NotANumber();
    double a = std::fabs(base);
    // A base of 1 or -1 with an infinite exponent gives NaN, where C's pow gives 1.
    if (exponent == inf)
        return a > 1 ? inf : a == 1 ? NumberConvert_NotANumber() : 0.0;
    if (exponent == -inf)
        return a > 1 ? 0.0 : a == 1 ? NumberConvert_NotANumber() : inf;
    // From here on the exponent is finite and not zero, so "not greater than 0" means negative.
    if (base == inf)
        return exponent > 0 ? inf : 0.0;
    if (base == -inf) {
        // Only an odd exponent keeps the sign: (-Infinity)^3 is -Infinity, ^2 is +Infinity and ^-3
        // is -0.
        if (exponent > 0)
            return JSMath_OddInteger(exponent) ? -inf : inf;
        return JSMath_OddInteger(exponent) ? -0.0 : 0.0;
    }
    // -0.0 compares equal to 0, so the sign bit has to separate the two zeros; the next branch
    // sees only -0.
    if (base == 0 && !std::signbit(base))
        return exponent > 0 ? 0.0 : inf;
    if (base == 0) {
        if (exponent > 0)
            return JSMath_OddInteger(exponent) ? -0.0 : 0.0;
        return JSMath_OddInteger(exponent) ? -inf : inf;
    }
    // A negative base has no real power for a fractional exponent, so (-8)^0.5 is NaN.
    if (base < 0 && exponent != std::trunc(exponent))
        return NumberConvert_NotANumber();
    return std::pow(base, exponent);
}

void F_JS_Math_atan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    if (argc < 2) {
        JSMath_SetResult(result, NumberConvert_NotANumber());
        return;
    }
    double y, x;
    // y comes first in args. When its conversion fails, x is not converted at all.
    if (JSMath_Number(&args[0], &y) && JSMath_Number(&args[1], &x))
        JSMath_SetResult(result, std::atan2(y, x));
}

void F_JS_Math_pow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    if (argc < 2) {
        JSMath_SetResult(result, NumberConvert_NotANumber());
        return;
    }
    double exponent, base;
    // The exponent is converted before the base, so if both would fail, the exponent's error is
    // the one raised.
    if (JSMath_Number(&args[1], &exponent) && JSMath_Number(&args[0], &base))
        JSMath_SetResult(result, JS_MathPow(base, exponent));
}

static void JSMath_Extreme(RValue& result, int argc, RValue* args, bool largest)
{
    // Starts at the infinity that any finite number beats, which is also the answer without
    // arguments.
    double best = largest ? -HUGE_VAL : HUGE_VAL;
    for (int i = 0; i < argc; i++) {
        double x;
        if (!JSMath_Number(&args[i], &x))
            return;
        // Tested after the conversion, so later arguments are still converted and can still throw.
        // max(1, NaN, 5) goes from 1 to NaN and stays there.
        if (std::isnan(best))
            continue;
        if (std::isnan(x) || (largest ? x > best : x < best))
            best = x;
    }
    JSMath_SetResult(result, best);
}

void F_JS_Math_max(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    JSMath_Extreme(result, argc, args, true);
}

void F_JS_Math_min(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    JSMath_Extreme(result, argc, args, false);
}

void F_JS_Math_random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    JSMath_SetResult(result, Random_Real(1.0));
}

static const struct {
    const char* name;
    double value;
} s_MathConstants[] = {
    {"E", 2.718281828459045},        {"LN10", 2.302585092994046},    {"LN2", 0.6931471805599453},
    {"LOG2E", 1.4426950408889634},   {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
    {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
};

// A function is reachable from scripts only through its row here; the macro or a definition alone
// does not publish it.
static const struct {
    const char* name;
    ZyBuiltinFunction native;
} s_MathFunctions[] = {
    {"abs", F_JS_Math_abs},     {"acos", F_JS_Math_acos},     {"asin", F_JS_Math_asin},
    {"atan", F_JS_Math_atan},   {"atan2", F_JS_Math_atan2},   {"ceil", F_JS_Math_ceil},
    {"cos", F_JS_Math_cos},     {"exp", F_JS_Math_exp},       {"floor", F_JS_Math_floor},
    {"log", F_JS_Math_log},     {"max", F_JS_Math_max},       {"min", F_JS_Math_min},
    {"pow", F_JS_Math_pow},     {"random", F_JS_Math_random}, {"round", F_JS_Math_round},
    {"sin", F_JS_Math_sin},     {"sqrt", F_JS_Math_sqrt},     {"tan", F_JS_Math_tan},
};

ZyObjectBase* JS_NewMathObject()
{
    ZyObjectBase* math = JS_NewPlainObject();
    // Keeps the new object alive for the collector while the loops below create a function object
    // per row.
    GCContextScope keep(math);
    math->m_className = "Math";
    for (const auto& c : s_MathConstants)
        math->AddReal(c.name, c.value, 0);
    for (const auto& f : s_MathFunctions)
        math->AddObject(f.name, JS_NewBuiltinFunction(f.native, 0, false), 0);
    return math;
}
