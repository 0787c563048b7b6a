// The Math object: constants, the functions' edge values, the generator stream and conversion errors.
#include "object/js_math.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/numbers.h"
#include "object/js_get_put.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

const double POSITIVE_INFINITY = std::numeric_limits<double>::infinity();
const double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

class JSMath : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
    }

    // Compares doubles by representation, because == treats -0 and 0 as equal and a NaN as unequal
    // to itself. The copy through memcpy is the defined way to read a double's bytes.
    static uint64_t Bits(double x)
    {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }

    // The result shown exactly: "NaN", "-0", "inf", or the shortest digits of the double.
    static std::string Show(double x)
    {
        if (std::isnan(x))
            return "NaN";
        // == cannot tell the two zeros apart, so the sign bit decides. Several pow rows depend on
        // the difference.
        if (x == 0)
            return std::signbit(x) ? "-0" : "0";
        if (std::isinf(x))
            return x > 0 ? "inf" : "-inf";
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }

    static std::string Call(Native f, std::vector<RValue> args)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        // Extra storage behind the arguments, not counted in the number passed, so that an empty
        // list still has a valid pointer.
        args.push_back(V_Kind(VALUE_UNSET));
        std::string raised = Raised([&] { f(result, nullptr, nullptr, int(args.size()) - 1, args.data()); });
        // The table rows pass their strings without making copies, so a row can be run just once.
        for (RValue& a : args)
            RValue_Release(&a);
        if (raised != "<none>")
            return raised.substr(0, raised.find('\n'));
        // A result of another kind shows as its kind name in angle brackets, which no expected
        // number can match.
        if (RValue_Kind(&result) != VALUE_REAL)
            return "<" + std::string(RValue_KindName(&result)) + ">";
        return Show(result.real);
    }
};

TEST_F(JSMath, ObjectHoldsExactConstantsAndFunctionsOfLengthZero)
{
    ZyObjectBase* math = JS_NewMathObject();
    GCContextScope keep(math);
    EXPECT_STREQ(math->m_className, "Math");
    const struct {
        const char* name;
        // Halving a double is exact, so sqrt2 / 2 has the same bits as the square root of one half
        // rounded directly.
        double value;
    } constants[] = {
        {"E", std::numbers::e},          {"LN10", std::numbers::ln10},       {"LN2", std::numbers::ln2},
        {"LOG2E", std::numbers::log2e},  {"LOG10E", std::numbers::log10e},   {"PI", std::numbers::pi},
        {"SQRT1_2", std::numbers::sqrt2 / 2}, {"SQRT2", std::numbers::sqrt2},
    };
    for (const auto& c : constants) {
        RValue* cell = Cell(math, c.name);
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(Bits(cell->real), Bits(c.value)) << c.name;
        // Attributes 0: neither writable nor enumerable, for the constants and for the functions
        // below.
        EXPECT_EQ(cell->flags, 0u) << c.name;
    }
    const char* functions[] = {"abs", "acos", "asin", "atan", "atan2", "ceil", "cos",    "exp",   "floor",
                               "log", "max",  "min",  "pow",  "random", "round", "sin", "sqrt", "tan"};
    for (const char* name : functions) {
        RValue* cell = Cell(math, name);
        ASSERT_NE(cell, nullptr) << name;
        ASSERT_EQ(RValue_Kind(cell), uint32_t{VALUE_OBJECT}) << name;
        EXPECT_EQ(cell->flags, 0u) << name;
        RValue length = V_Kind(VALUE_UNSET);
        JS_Get(cell->obj, &length, "length");
        // The length is 0 for every function, also for pow and atan2, which use two arguments.
        EXPECT_EQ(length.real, 0.0) << name;
    }
}

TEST_F(JSMath, FunctionsAtTheirEdges)
{
    // 2^63 is the first double above the signed 64-bit range. round gives -2^63 for it and for
    // whatever else does not fit: NaN, infinity, 1e300. 2^62 fits and comes back unchanged. Halves
    // go to the even neighbour, so 1.5 and 2.5 both give 2, and -0.5 gives plain 0 where ceil
    // keeps -0.
    const double two63 = 9223372036854775808.0;
    // max and min return NaN if one is found, wherever it stands, and with no arguments they start
    // from -inf and inf. pow parts from the C function for a base of 1 or -1 with an infinite
    // exponent: C gives 1, the expected result here is NaN. An exponent of 0 gives 1 even for NaN.
    // Odd exponents keep the sign of -0 and -inf: pow(-0, -1) is -inf, but pow(-0, -2) is inf. An
    // absent second argument makes pow and atan2 return NaN.
    const struct {
        const char* what;
        Native f;
        std::vector<RValue> args;
        std::string expected;
    } cases[] = {
        {"max()", F_JS_Math_max, {}, "-inf"},
        {"min()", F_JS_Math_min, {}, "inf"},
        {"max(1, NaN, 3)", F_JS_Math_max, {V_Real(1), V_Real(QUIET_NAN), V_Real(3)}, "NaN"},
        {"min(1, NaN, -3)", F_JS_Math_min, {V_Real(1), V_Real(QUIET_NAN), V_Real(-3)}, "NaN"},
        {"max(1, '7', 3)", F_JS_Math_max, {V_Real(1), V_String("7"), V_Real(3)}, "7"},
        {"min(1, -2, 3)", F_JS_Math_min, {V_Real(1), V_Int32(-2), V_Real(3)}, "-2"},
        {"round(0.5)", F_JS_Math_round, {V_Real(0.5)}, "0"},
        {"round(1.5)", F_JS_Math_round, {V_Real(1.5)}, "2"},
        {"round(2.5)", F_JS_Math_round, {V_Real(2.5)}, "2"},
        {"round(3.5)", F_JS_Math_round, {V_Real(3.5)}, "4"},
        {"round(-0.5)", F_JS_Math_round, {V_Real(-0.5)}, "0"},
        {"round(-2.5)", F_JS_Math_round, {V_Real(-2.5)}, "-2"},
        {"round(-2.6)", F_JS_Math_round, {V_Real(-2.6)}, "-3"},
        {"round(NaN)", F_JS_Math_round, {V_Real(QUIET_NAN)}, Show(-two63)},
        {"round(inf)", F_JS_Math_round, {V_Real(POSITIVE_INFINITY)}, Show(-two63)},
        {"round(1e300)", F_JS_Math_round, {V_Real(1e300)}, Show(-two63)},
        {"round(2^63)", F_JS_Math_round, {V_Real(two63)}, Show(-two63)},
        {"round(-2^63)", F_JS_Math_round, {V_Real(-two63)}, Show(-two63)},
        {"round(2^62)", F_JS_Math_round, {V_Real(two63 / 2)}, Show(two63 / 2)},
        {"round()", F_JS_Math_round, {}, "NaN"},
        {"pow(NaN, 0)", F_JS_Math_pow, {V_Real(QUIET_NAN), V_Real(0)}, "1"},
        {"pow(NaN, -0)", F_JS_Math_pow, {V_Real(QUIET_NAN), V_Real(-0.0)}, "1"},
        {"pow(2, NaN)", F_JS_Math_pow, {V_Real(2), V_Real(QUIET_NAN)}, "NaN"},
        {"pow(NaN, 1)", F_JS_Math_pow, {V_Real(QUIET_NAN), V_Real(1)}, "NaN"},
        {"pow(-8, 1/3)", F_JS_Math_pow, {V_Real(-8), V_Real(1.0 / 3)}, "NaN"},
        {"pow(-8, 3)", F_JS_Math_pow, {V_Real(-8), V_Real(3)}, "-512"},
        {"pow(-inf, 3)", F_JS_Math_pow, {V_Real(-POSITIVE_INFINITY), V_Real(3)}, "-inf"},
        {"pow(-inf, 2)", F_JS_Math_pow, {V_Real(-POSITIVE_INFINITY), V_Real(2)}, "inf"},
        {"pow(-inf, -3)", F_JS_Math_pow, {V_Real(-POSITIVE_INFINITY), V_Real(-3)}, "-0"},
        {"pow(-inf, -2)", F_JS_Math_pow, {V_Real(-POSITIVE_INFINITY), V_Real(-2)}, "0"},
        {"pow(inf, -1)", F_JS_Math_pow, {V_Real(POSITIVE_INFINITY), V_Real(-1)}, "0"},
        {"pow(-0, -1)", F_JS_Math_pow, {V_Real(-0.0), V_Real(-1)}, "-inf"},
        {"pow(-0, -2)", F_JS_Math_pow, {V_Real(-0.0), V_Real(-2)}, "inf"},
        {"pow(-0, 3)", F_JS_Math_pow, {V_Real(-0.0), V_Real(3)}, "-0"},
        {"pow(0, -1)", F_JS_Math_pow, {V_Real(0), V_Real(-1)}, "inf"},
        {"pow(1, inf)", F_JS_Math_pow, {V_Real(1), V_Real(POSITIVE_INFINITY)}, "NaN"},
        {"pow(-1, -inf)", F_JS_Math_pow, {V_Real(-1), V_Real(-POSITIVE_INFINITY)}, "NaN"},
        {"pow(0.5, inf)", F_JS_Math_pow, {V_Real(0.5), V_Real(POSITIVE_INFINITY)}, "0"},
        {"pow(0.5, -inf)", F_JS_Math_pow, {V_Real(0.5), V_Real(-POSITIVE_INFINITY)}, "inf"},
        {"pow(2, -inf)", F_JS_Math_pow, {V_Real(2), V_Real(-POSITIVE_INFINITY)}, "0"},
        {"pow(2, 10)", F_JS_Math_pow, {V_Real(2), V_Real(10)}, "1024"},
        {"pow(2)", F_JS_Math_pow, {V_Real(2)}, "NaN"},
        {"sqrt(-1)", F_JS_Math_sqrt, {V_Real(-1)}, "NaN"},
        {"sqrt('16')", F_JS_Math_sqrt, {V_String("16")}, "4"},
        {"abs(-0)", F_JS_Math_abs, {V_Real(-0.0)}, "0"},
        {"abs(-inf)", F_JS_Math_abs, {V_Real(-POSITIVE_INFINITY)}, "inf"},
        {"abs()", F_JS_Math_abs, {}, "NaN"},
        {"atan2(1)", F_JS_Math_atan2, {V_Real(1)}, "NaN"},
        {"atan2(1, 0)", F_JS_Math_atan2, {V_Real(1), V_Real(0)}, Show(std::numbers::pi / 2)},
        {"floor(-1.5)", F_JS_Math_floor, {V_Real(-1.5)}, "-2"},
        {"ceil(-0.5)", F_JS_Math_ceil, {V_Real(-0.5)}, "-0"},
        {"log(0)", F_JS_Math_log, {V_Real(0)}, "-inf"},
        {"exp(true)", F_JS_Math_exp, {V_Bool(true)}, Show(std::exp(1.0))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.f, c.args), c.expected) << c.what;

    RValue result = V_Kind(VALUE_UNDEFINED);
    // Call always passes a valid pointer, so these direct calls cover a count of 0 with null
    // arguments.
    F_JS_Math_max(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Bits(result.real), Bits(-POSITIVE_INFINITY));
    F_JS_Math_abs(result, nullptr, nullptr, 0, nullptr);
    // Show prints every NaN alike. This pins the exact bit pattern that an absent argument
    // produces.
    EXPECT_EQ(Bits(result.real), JS_NOT_A_NUMBER_BITS);
}

TEST_F(JSMath, RandomFollowsTheSeededStream)
{
    // The exact first value depends on the seed, and the generator may have been advanced by
    // earlier draws.
    Random_SetSeed(0);
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_Math_random(result, nullptr, nullptr, 0, nullptr);
    // A 32-bit draw divided by 2^32, about 0.809. The division is exact, so equality can be
    // tested. The largest possible draw, 2^32 - 1, still gives less than 1, which the loop below
    // checks on a thousand more values.
    EXPECT_EQ(result.real, 3473694700.0 / 4294967296.0);
    for (int i = 0; i < 1000; i++) {
        F_JS_Math_random(result, nullptr, nullptr, 0, nullptr);
        EXPECT_GE(result.real, 0.0);
        EXPECT_LT(result.real, 1.0);
    }
}

// An argument without a primitive: a TypeError "NoMessage", and later arguments are not read.
TEST_F(JSMath, AFailedConversionThrowsATypeError)
{
    ZyObjectBase* bare = JS_NewPlainObject();
    GCContextScope keep(bare);
    const std::string thrown = "Unable to find a handler for exception TypeError: NoMessage";
    // The first argument fails here. In the pow call below the first converts and the second
    // fails, and in the atan2 call a good second argument does not make up for a bad first.
    for (Native f : {F_JS_Math_abs, F_JS_Math_round, F_JS_Math_max, F_JS_Math_min})
        EXPECT_EQ(Call(f, {Obj(bare)}), thrown);
    EXPECT_EQ(Call(F_JS_Math_pow, {V_Real(2), Obj(bare)}), thrown);
    EXPECT_EQ(Call(F_JS_Math_atan2, {Obj(bare), V_Real(2)}), thrown);
    // A NaN already settles the result of max, yet the next argument is still converted, so its
    // error is thrown instead of NaN being returned.
    EXPECT_EQ(Call(F_JS_Math_max, {V_Real(QUIET_NAN), Obj(bare)}), thrown);
}

} // namespace
