// Maths builtins: rounding, powers, logarithms, trigonometry with the epsilon snap, reductions.
#include <cmath>
#include <cstdlib>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/numbers.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"
#include "script/runtime_error.h"

// Gives scripts their numeric builtins and compiled code the matching direct forms. A builtin
// typically reads its arguments through the real getter, computes with the C maths library and
// stores a real in result. Trigonometric results pass through Math_Snap, which depends on the
// shared Math_Epsilon that F_MathSetEpsilon changes, so a script's setting affects later calls.
// Minimum, maximum and choice work on arrays of argument pointers, which MathPointers builds for
// the builtin forms.
constexpr double MATH_PI = 3.141592653589793;

// Results closer to zero than the epsilon are exactly zero.
static double Math_Snap(double x)
{
    // The comparison is strict, so a value equal to the epsilon is kept. NaN fails it too and
    // passes through unchanged.
    return std::fabs(x) < Math_Epsilon ? 0.0 : x;
}

double F_Abs(double x) { return std::fabs(x); }
// x != x holds only for NaN, which therefore counts as negative and gives -1.
double F_Sign(double x) { return x < 0 || x != x ? -1.0 : x == 0 ? 0.0 : 1.0; }
double F_DegToRad(double x) { return x * MATH_PI / 180.0; }
// sin(MATH_PI) comes out near 1.2e-16 in double precision; with an epsilon of 1e-11 the script
// sees exactly 0.
double F_Sin(double x) { return Math_Snap(std::sin(x)); }
double F_Cos(double x) { return Math_Snap(std::cos(x)); }

void F_AbsBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, F_Abs(ZyGetReal(args, 0)));
}

// Ties to even through the rounding mode; values an int64 cannot hold, and NaN, come back as they are.
void F_Round(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    double x = std::nearbyint(ZyGetReal(args, 0));
    // The upper bound is exclusive because 2^63 itself does not fit an int64 and converting it
    // would be undefined. The trip through the integer also turns negative zero into plain zero:
    // -0.4 rounds to -0.0 and is returned as 0.
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0)
        x = double(int64_t(x));
    MathResult_Real(result, x);
}

void F_Floor(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, std::floor(ZyGetReal(args, 0)));
}

void F_Ceil(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, std::ceil(ZyGetReal(args, 0)));
}

void F_SignBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, F_Sign(ZyGetReal(args, 0)));
}

void F_Frac(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double whole;
    // modf cuts toward zero and the fraction keeps the sign of the argument: -2.75 gives -0.75,
    // not 0.25.
    MathResult_Real(result, std::modf(ZyGetReal(args, 0), &whole));
}

void F_Sqrt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double x = ZyGetReal(args, 0);
    // Written as a negated test so that NaN is refused along with negative numbers; x < 0 would
    // let it through.
    if (!(x >= 0)) {
        RaiseError("Cannot apply sqrt to negative number.");
        MathResult_Real(result, 0);
        return;
    }
    MathResult_Real(result, std::sqrt(x));
}

void F_Sqr(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double x = ZyGetReal(args, 0);
    MathResult_Real(result, x * x);
}

void F_Exp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, std::exp(ZyGetReal(args, 0)));
}

void F_Ln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, std::log(ZyGetReal(args, 0)));
}

void F_Log2(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A quotient of natural logarithms, so the last bits can differ from what std::log2 returns.
    MathResult_Real(result, std::log(ZyGetReal(args, 0)) / 0.6931471805599453);
}

void F_Log10(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, std::log10(ZyGetReal(args, 0)));
}

void F_Power(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double x = ZyGetReal(args, 0);
    MathResult_Real(result, std::pow(x, ZyGetReal(args, 1)));
}

void F_Logn(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double n = ZyGetReal(args, 0);
    // The base comes first: logn(2, 8) is ln 8 / ln 2, which is 3.
    MathResult_Real(result, std::log(ZyGetReal(args, 1)) / std::log(n));
}

void F_DegToRadBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, F_DegToRad(ZyGetReal(args, 0)));
}

void F_RadToDeg(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, ZyGetReal(args, 0) * 180.0 / MATH_PI);
}

void F_SinBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, F_Sin(ZyGetReal(args, 0)));
}

// In single precision: the argument rounded to a float, cosf, the result widened.
void F_CosBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The lower precision shows near the zeros. At half of MATH_PI cosf gives about -4.4e-8, which
    // an epsilon of 1e-11 does not snap, while F_Cos gets about 6e-17 there and returns 0.
    float x = float(ZyGetReal(args, 0));
    MathResult_Real(result, Math_Snap(double(cosf(x))));
}

void F_Tan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Math_Snap(std::tan(ZyGetReal(args, 0))));
}

void F_DSin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Math_Snap(std::sin(ZyGetReal(args, 0) * MATH_PI / 180.0)));
}

void F_DCos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Math_Snap(std::cos(ZyGetReal(args, 0) * MATH_PI / 180.0)));
}

void F_DTan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Math_Snap(std::tan(ZyGetReal(args, 0) * MATH_PI / 180.0)));
}

// Arguments within the epsilon of [-1, 1] are clamped into it; beyond, and NaN, raise `message`.
static void Math_Inverse(RValue& result, double x, double (*f)(double), bool degrees, const char* message)
{
    double e = Math_Epsilon;
    // The negated range test also catches NaN. With an epsilon of 0.00001 an argument of 1.000001
    // passes and is then clamped to 1, since asin and acos would return NaN for it.
    if (!(x >= -1 - e && x <= 1 + e)) {
        RaiseError("%s", message);
        MathResult_Real(result, 0);
        return;
    }
    double y = f(x < -1 ? -1 : x > 1 ? 1 : x);
    // Converted before the snap, so for the degree forms the epsilon is measured in degrees.
    MathResult_Real(result, Math_Snap(degrees ? y * 180.0 / MATH_PI : y));
}

static double Math_Asin(double x) { return std::asin(x); }
static double Math_Acos(double x) { return std::acos(x); }

void F_ArcSin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Unlike the other inverse functions this one reads its argument as a float, so 0.1 reaches
    // asin as about 0.100000001.
    Math_Inverse(result, double(ZyGetFloat(args, 0)), Math_Asin, false, "Error in function arcsin().");
}

void F_DArcSin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Math_Inverse(result, ZyGetReal(args, 0), Math_Asin, true, "Error in function arcsin().");
}

void F_ArcCos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Math_Inverse(result, ZyGetReal(args, 0), Math_Acos, false, "Error in function arccos().");
}

void F_DArcCos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Math_Inverse(result, ZyGetReal(args, 0), Math_Acos, true, "Error in function arccos().");
}

void F_ArcTan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Math_Snap(std::atan(ZyGetReal(args, 0))));
}

void F_DArcTan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MathResult_Real(result, Math_Snap(std::atan(ZyGetReal(args, 0)) * 180.0 / MATH_PI));
}

void F_ArcTan2(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // y is the first argument and x the second, as in std::atan2.
    double y = ZyGetReal(args, 0);
    MathResult_Real(result, Math_Snap(std::atan2(y, ZyGetReal(args, 1))));
}

void F_DArcTan2(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double y = ZyGetReal(args, 0);
    MathResult_Real(result, Math_Snap(std::atan2(y, ZyGetReal(args, 1)) * 180.0 / MATH_PI));
}

// Numbers are read in place; other kinds go through the real getter and its messages.
static inline double Math_RealOf(RValue* value)
{
    return value->kind == VALUE_REAL ? value->real : ZyGetReal(value, 0);
}

// Any kinds: numbers read through the getter, the chosen argument copied with its counts.
[[gnu::noinline]] static RValue* Math_ExtremeSlow(RValue* result, int argc, RValue** args, bool wantMax)
{
    if (argc <= 0) {
        MathResult_Real(*result, 0);
        return result;
    }
    int bestIndex = 0;
    double bestValue = Math_RealOf(args[0]);
    for (int i = 1; i < argc; i++) {
        double x = Math_RealOf(args[i]);
        // A strict comparison keeps the earliest of equal values. It is false whenever NaN takes
        // part, so a NaN in first place stays the answer and a later one is never picked.
        if (wantMax ? x > bestValue : x < bestValue) {
            bestIndex = i;
            bestValue = x;
        }
    }
    RValue_Assign(result, args[bestIndex]);
    return result;
}

// The argument with the extreme real value, the first of equal ones; the number 0 without arguments.
// Numbers only, the common case, take a branch-free scan that never reads the chosen value again
// (the payload of a value of another kind is read too, and then thrown away).
static inline RValue* Math_Extreme(RValue* result, int argc, RValue** args, bool wantMax)
{
    // The fast path overwrites the result without releasing what it held, so a result whose kind
    // needs a release must take the slow path.
    if (argc <= 0 || RValue_KindHasRelease(result->kind))
        return Math_ExtremeSlow(result, argc, args, wantMax);
    bool allNumbers = args[0]->kind == VALUE_REAL;
    double best = args[0]->real;
    for (int i = 1; i < argc; i++) {
        const RValue* v = args[i];
        allNumbers &= v->kind == VALUE_REAL;
        double x = v->real;
        best = (wantMax ? x > best : x < best) ? x : best;
    }
    // result has not been written yet, so the slow path starts over from untouched arguments even
    // when result is one of them.
    if (!allNumbers)
        return Math_ExtremeSlow(result, argc, args, wantMax);
    result->real = best;
    result->flags = 0;
    result->kind = VALUE_REAL;
    return result;
}

RValue* F_Min(RValue* result, int argc, RValue** args) { return Math_Extreme(result, argc, args, false); }
RValue* F_Max(RValue* result, int argc, RValue** args) { return Math_Extreme(result, argc, args, true); }

// Builtin-form arguments as the pointer array the direct forms take.
struct MathPointers {
    RValue* store[16];
    // Points into the object itself while store is in use, so a MathPointers must not be copied:
    // the copy would point at the original's store and its destructor would try to free it.
    RValue** pointers = store;
    MathPointers(int argc, RValue* args)
    {
        if (argc > 16)
            pointers = static_cast<RValue**>(
                MemoryManager::Alloc(sizeof(RValue*) * size_t(argc), __FILE__, __LINE__, false));
        for (int i = 0; i < argc; i++)
            pointers[i] = &args[i];
    }
    ~MathPointers()
    {
        if (pointers != store)
            MemoryManager::Free(pointers);
    }
};

void F_MinBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MathPointers p(argc, args);
    F_Min(&result, argc, p.pointers);
}

void F_MaxBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MathPointers p(argc, args);
    F_Max(&result, argc, p.pointers);
}

void F_Mean(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double sum = 0;
    for (int i = 0; i < argc; i++)
        sum += ZyGetReal(args, i);
    MathResult_Real(result, argc > 0 ? sum / argc : 0.0);
}

static int Math_CompareReals(const void* a, const void* b)
{
    double d = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    // The sign is returned rather than the difference cast to int, which would make 0.5 and 0.2
    // compare as equal.
    return d == 0 ? 0 : d < 0 ? -1 : 1;
}

// The upper of the two middle values for an even count: no averaging.
void F_Median(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        MathResult_Real(result, 0);
        return;
    }
    size_t bytes = sizeof(double) * size_t(argc);
    double* values = static_cast<double*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    // Frees the array on leaving the function, also if a getter leaves by an exception.
    struct Holder {
        double* p;
        ~Holder() { MemoryManager::Free(p); }
    } holder{values};
    for (int i = 0; i < argc; i++)
        values[i] = ZyGetReal(args, i);
    std::qsort(values, size_t(argc), sizeof(double), Math_CompareReals);
    // For 1, 2, 3, 4 the index is 4 / 2 = 2, giving 3; for five values it is also 2, the true
    // middle.
    MathResult_Real(result, values[argc / 2]);
}

RValue* F_Choose(RValue* result, int argc, RValue** args)
{
    if (argc <= 0) {
        MathResult_Real(*result, 0);
        return result;
    }
    int32_t k = int32_t(std::floor(float(Random_Int(argc))));
    // A float holds integers exactly only up to 2^24, so a large draw can round up to argc; this
    // keeps the index inside args.
    if (k >= argc)
        k = argc - 1;
    RValue_Assign(result, args[k]);
    return result;
}

void F_ChooseBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    MathPointers p(argc, args);
    F_Choose(&result, argc, p.pointers);
}

// With lo above hi the result is hi.
void F_Clamp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double x = ZyGetReal(args, 0);
    double lo = ZyGetReal(args, 1);
    double hi = ZyGetReal(args, 2);
    // The order of the two tests decides crossed bounds: for x 5, lo 10 and hi 3, x becomes 10 and
    // then 3. NaN fails both tests and is returned.
    if (x < lo)
        x = lo;
    if (x > hi)
        x = hi;
    MathResult_Real(result, x);
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double a = ZyGetReal(args, 0);
    double b = ZyGetReal(args, 1);
    // The amount is not limited to 0..1: from 10 to 20 with 1.5 gives 1.5 * 10 + 10 = 25.
    MathResult_Real(result, ZyGetReal(args, 2) * (b - a) + a);
}

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    double e = ZyGetReal(args, 0);
    // Values outside [0, 1), and NaN, leave the epsilon as it was. Zero is stored as 1e-11, so
    // tiny errors are still snapped and math_get_epsilon then reports 1e-11 rather than 0.
    if (e >= 0 && e < 1)
        Math_Epsilon = e == 0 ? 0.00000000001 : e;
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    MathResult_Real(result, Math_Epsilon);
}
