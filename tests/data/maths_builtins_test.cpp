// Maths, geometry and random builtins: rounding, the epsilon snap, single precision, draws and seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "core/numbers.h"
#include "core/rvalue.h"
#include "data/math_builtins.h"
#include "math_call.h"

using namespace mathtest;

namespace {

// Restores the start-up epsilon whatever a case set.
struct MathsFixture : ::testing::Test {
    // Math_Epsilon is a global. If the 0.000001 of the epsilon test stayed in place, sin of
    // 3.14159 would give about 0.0000027 in the table test, where 0 is expected.
    void TearDown() override { Math_Epsilon = 0.00001; }
};

// One call and its exact result. args is a view of numbers that live as long as the braced array
// it is initialised in, so a row must not be copied into something that outlives that array.
struct RealCase {
    BuiltinFunction f;
    const char* name;
    std::initializer_list<double> args;
    double expected;
};

// Bridges a list whose length is known at run time to Call, which takes a braced list of fixed
// length; hence one case for each length. A list may have up to four values or exactly six: five
// would go out as six, and more than six would overrun v.
double CallReals(BuiltinFunction f, std::initializer_list<double> args)
{
    RValue v[6];
    size_t n = 0;
    for (double x : args)
        v[n++] = Num(x);
    switch (n) {
    case 0: return Real(f, {});
    case 1: return Real(f, {v[0]});
    case 2: return Real(f, {v[0], v[1]});
    case 3: return Real(f, {v[0], v[1], v[2]});
    case 4: return Real(f, {v[0], v[1], v[2], v[3]});
    default: return Real(f, {v[0], v[1], v[2], v[3], v[4], v[5]});
    }
}

// math_set_epsilon gives undefined.
void SetEpsilon(double e)
{
    // The result is not released, because an undefined value holds no memory.
    RValue r = Call(F_MathSetEpsilon, {Num(e)});
    EXPECT_TRUE(Builtin_GivesUndefined(r));
}

} // namespace

TEST_F(MathsFixture, RoundingGeometryAndReductionsGiveTheirContractedValues)
{
    // Results are compared exactly, so the rows pin down the rules. Halves round to the even
    // neighbour: 0.5 gives 0, 1.5 and 2.5 give 2, 3.5 gives 4. An even count takes the upper
    // middle as median, so 1, 2, 3, 4 gives 3. Clamping 5 between 10 and 0 gives 0, as when the
    // lower end is applied first and the upper end last. Arcsin of 1.000001 is accepted as 1,
    // being within the epsilon. With y growing downwards, the direction to (0, 10) is 270. Angle
    // differences include -180 but not 180.
    const RealCase cases[] = {
        {F_Round, "round", {0.5}, 0},
        {F_Round, "round", {1.5}, 2},
        {F_Round, "round", {2.5}, 2},
        {F_Round, "round", {-2.5}, -2},
        {F_Round, "round", {3.5}, 4},
        {F_Round, "round", {1e19}, 1e19},
        {F_Round, "round", {-1e300}, -1e300},
        {F_SignBuiltin, "sign", {-0.0}, 0},
        {F_SignBuiltin, "sign", {-3}, -1},
        {F_SignBuiltin, "sign", {NAN}, -1},
        {F_SignBuiltin, "sign", {0.1}, 1},
        {F_Frac, "frac", {-1.25}, -0.25},
        {F_AbsBuiltin, "abs", {-3.5}, 3.5},
        {F_Sqr, "sqr", {-3}, 9},
        {F_Sqrt, "sqrt", {9}, 3},
        {F_Log2, "log2", {8}, 3},
        {F_Logn, "logn", {10, 1000}, std::log(1000.0) / std::log(10.0)},
        {F_Power, "power", {2, 10}, 1024},
        {F_DegToRadBuiltin, "degtorad", {180}, 3.141592653589793},
        {F_RadToDeg, "radtodeg", {3.141592653589793}, 180},
        {F_SinBuiltin, "sin", {3.14159}, 0},
        {F_CosBuiltin, "cos", {1}, double(cosf(1.0f))},
        {F_DSin, "dsin", {180}, 0},
        {F_DCos, "dcos", {60}, std::cos(60 * 3.141592653589793 / 180)},
        {F_ArcSin, "arcsin", {1.000001}, 3.141592653589793 / 2},
        {F_DArcCos, "darccos", {-1.000001}, 180},
        {F_DArcTan2, "darctan2", {1, 0}, 90},
        {F_ArcTan2, "arctan2", {0, -1}, 3.141592653589793},
        {F_Median, "median", {1, 2, 3, 4}, 3},
        {F_Median, "median", {5}, 5},
        {F_Median, "median", {4, 1, 3}, 3},
        {F_Median, "median", {}, 0},
        {F_Mean, "mean", {1, 2, 6}, 3},
        {F_Mean, "mean", {}, 0},
        {F_Clamp, "clamp", {5, 10, 0}, 0},
        {F_Clamp, "clamp", {5, 0, 10}, 5},
        {F_Clamp, "clamp", {-5, 0, 10}, 0},
        {F_Lerp, "lerp", {10, 20, 1.5}, 25},
        {F_PointDirectionBuiltin, "point_direction", {0, 0, 0, 10}, 270},
        {F_PointDirectionBuiltin, "point_direction", {0, 0, 10, 0}, 0},
        {F_PointDirectionBuiltin, "point_direction", {0, 0, -10, 0}, 180},
        {F_PointDirectionBuiltin, "point_direction", {0, 0, 0, 0}, 0},
        {F_PointDirectionBuiltin, "point_direction", {0, 0, 0, -10}, 90},
        {F_PointDirectionBuiltin, "point_direction", {0, 0, 10, -10}, 45},
        {F_PointDistance, "point_distance", {1, 1, 4, 5}, 5},
        {F_PointDistance3D, "point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
        {F_LengthdirXBuiltin, "lengthdir_x", {10, 90}, 0},
        {F_LengthdirYBuiltin, "lengthdir_y", {10, 90}, -10},
        {F_LengthdirXBuiltin, "lengthdir_x", {10, 0}, 10},
        {F_LengthdirYBuiltin, "lengthdir_y", {2, 270}, 2},
        {F_AngleDifference, "angle_difference", {10, 350}, 20},
        {F_AngleDifference, "angle_difference", {0, 180}, -180},
        {F_AngleDifference, "angle_difference", {350, 10}, -20},
        {F_DotProduct, "dot_product", {1, 2, 3, 4}, 11},
        {F_DotProduct3D, "dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {F_DotProductNormalised, "dot_product_normalised", {2, 0, 0, 3}, 0},
        {F_DotProductNormalised, "dot_product_normalised", {2, 0, 5, 0}, 1},
        {F_DotProduct3DNormalised, "dot_product_3d_normalised", {0, 0, 2, 0, 0, -1}, -1},
    };
    for (const RealCase& c : cases)
        EXPECT_EQ(CallReals(c.f, c.args), c.expected) << c.name << " of " << *c.args.begin();
    // NaN is unequal even to itself, so these results cannot be rows of the table.
    EXPECT_TRUE(std::isnan(CallReals(F_Round, {NAN})));
    // One of the two vectors has length zero, so normalising divides 0 by 0. The result is NaN,
    // not 0 and not an error.
    EXPECT_TRUE(std::isnan(CallReals(F_DotProductNormalised, {0, 0, 1, 1})));
    EXPECT_TRUE(std::isnan(CallReals(F_DotProduct3DNormalised, {1, 1, 1, 0, 0, 0})));
    // The float formulas differ from double ones in the last digits: the float result is what scripts see.
    EXPECT_EQ(CallReals(F_PointDistance, {0, 0, 0.1, 0.2}), double(sqrtf(0.2f * 0.2f + 0.1f * 0.1f)));
}

TEST_F(MathsFixture, EpsilonSnapsTrigonometryAndIgnoresValuesOutsideItsRange)
{
    EXPECT_EQ(CallReals(F_MathGetEpsilon, {}), 0.00001);
    // The sine of 3.14159 is about 0.00000265, which is below the start-up epsilon of 0.00001 and
    // so becomes exactly 0.
    EXPECT_EQ(CallReals(F_SinBuiltin, {3.14159}), 0);
    // The new epsilon is smaller than that sine, so the same call now returns the small value
    // unsnapped.
    SetEpsilon(0.000001);
    EXPECT_NEAR(CallReals(F_SinBuiltin, {3.14159}), 2.6535897933e-6, 1e-16);
    // 1.0 is already out of range, and so are negative numbers and NaN. Such a value leaves the
    // last accepted epsilon in place and raises no error.
    for (double ignored : {1.0, -0.5, 2.0, double(NAN)}) {
        SetEpsilon(ignored);
        EXPECT_EQ(Math_Epsilon, 0.000001) << ignored;
    }
    // Zero is accepted but raised to a floor of 0.00000000001. Snapping can therefore not be
    // switched off: the sine of the double nearest to pi, about 1.2e-16, still becomes 0.
    SetEpsilon(0);
    EXPECT_EQ(Math_Epsilon, 0.00000000001);
    EXPECT_EQ(CallReals(F_SinBuiltin, {3.141592653589793}), 0);
    EXPECT_EQ(F_Sin(3.141592653589793), 0);
}

TEST_F(MathsFixture, DomainErrorsRaiseAndGiveZeroUnderCatching)
{
    // NaN counts as a domain error too. It fails every ordered comparison, so a plain test for x <
    // 0 would let it through. The degree forms report the name of the radian function, so darcsin
    // names arcsin.
    struct {
        BuiltinFunction f;
        double x;
        const char* message;
    } cases[] = {
        {F_Sqrt, -1, "Cannot apply sqrt to negative number."},
        {F_Sqrt, NAN, "Cannot apply sqrt to negative number."},
        {F_ArcSin, 1.1, "Error in function arcsin()."},
        {F_DArcSin, -1.1, "Error in function arcsin()."},
        {F_ArcCos, 1.1, "Error in function arccos()."},
        {F_DArcCos, NAN, "Error in function arccos()."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Raised([&] { CallReals(c.f, {c.x}); }), c.message) << c.x;
        // The scope must begin after the call to Raised, which needs the error to be raised. From
        // here to the end of the pass the same call returns 0 and sets g_ErrorFlag instead.
        CatchingScope catching;
        EXPECT_EQ(CallReals(c.f, {c.x}), 0) << c.message;
        EXPECT_TRUE(g_ErrorFlag);
    }
}

TEST_F(MathsFixture, MinAndMaxReturnTheFirstExtremeArgumentItself)
{
    // The text "3" is compared by its number, so 2 is smaller. The result keeps the kind of the
    // winning argument.
    RValue r = Call(F_MinBuiltin, {S("3"), Num(2)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.real, 2);
    // The two arguments are equal as numbers, and the first one wins: a real comes back, not the
    // text "2". Overwriting r is fine because the previous result was a real and held no memory.
    r = Call(F_MaxBuiltin, {Num(2), S("2")});
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.real, 2);
    // Here the text wins and is returned as a string, not as the number 5, so this result has to
    // be released.
    r = Call(F_MaxBuiltin, {Num(1), S("5"), Num(3)});
    EXPECT_EQ(V_Text(r), "5");
    RValue_Release(&r);
    EXPECT_EQ(Real(F_MinBuiltin, {}), 0);
    EXPECT_EQ(Real(F_MaxBuiltin, {}), 0);
}

TEST(Random, SeedZeroGivesTheKnownFirstDrawsAndReseedingReplays)
{
    Real(F_RandomSetSeed, {Num(0)});
    // A draw is a 32-bit number divided by 4294967296, which is 2 to the power 32. The next line
    // spells out the quotient, so the first draw after seed 0 is 3473694700.
    EXPECT_EQ(Real(F_RandomBuiltin, {Num(1)}), 0.8087825728580356);
    EXPECT_EQ(0.8087825728580356, 3473694700.0 / 4294967296.0);
    // The draw above moved the generator on, so it is seeded again to take the integer from the
    // same starting state.
    Real(F_RandomSetSeed, {Num(0)});
    EXPECT_EQ(Real(F_IRandomBuiltin, {Num(999)}), 356);

    // Takes one value from each kind of draw in a fixed order. The lists match after reseeding
    // only if none of the draws depends on anything besides the seeded state. The second draw has
    // its ends reversed, 5 and -5, and must still land between them.
    auto draws = [] {
        std::vector<double> seen;
        seen.push_back(Real(F_RandomBuiltin, {Num(10)}));
        seen.push_back(Real(F_RandomRangeBuiltin, {Num(5), Num(-5)}));
        seen.push_back(Real(F_IRandomBuiltin, {Num(1000000)}));
        seen.push_back(Real(F_IRandomRangeBuiltin, {Num(-3), Num(3)}));
        seen.push_back(Real(F_ChooseBuiltin, {Num(1), Num(2), Num(3), Num(4)}));
        return seen;
    };
    Real(F_RandomSetSeed, {Num(12345)});
    std::vector<double> first = draws();
    Real(F_RandomSetSeed, {Num(12345)});
    EXPECT_EQ(draws(), first);
    EXPECT_EQ(Real(F_RandomGetSeed, {}), 12345);
    EXPECT_GE(first[1], -5);
    EXPECT_LT(first[1], 5);

    // randomize returns the seed it picked. The value differs from run to run, so it can only be
    // compared with what random_get_seed reports.
    double seed = Real(F_Randomize, {});
    EXPECT_EQ(Real(F_RandomGetSeed, {}), seed);
}

TEST(Random, IntegerRangesStayInsideTheirEndsAtEveryWidth)
{
    // A fixed seed makes the 200 rounds the same in each run, so a failure can be repeated.
    Random_SetSeed(99);
    std::set<double> minusOne;
    for (int i = 0; i < 200; i++) {
        EXPECT_EQ(Real(F_IRandomBuiltin, {Num(0)}), 0);
        EXPECT_EQ(Real(F_IRandomRangeBuiltin, {Num(5), Num(5)}), 5);
        // Both ends are included, so an upper end of -1 allows -1 and 0. The set gathers what was
        // drawn, and the check after the loop wants both values to have appeared.
        minusOne.insert(Real(F_IRandomBuiltin, {Num(-1)}));
        // Including both ends, 0 to INT64_MAX is one value more than int64 can count, and
        // INT64_MIN to INT64_MAX below is 2 to the power 64 values, more than uint64 can count.
        // The width must not overflow into a wrong range.
        double wide = Real(F_IRandomBuiltin, {V_Int64(INT64_MAX)});
        EXPECT_GE(wide, 0);
        EXPECT_LE(wide, 9223372036854775807.0);
        double lowest = Real(F_IRandomBuiltin, {V_Int64(INT64_MIN)});
        EXPECT_LE(lowest, 0);
        double full = Real(F_IRandomRangeBuiltin, {V_Int64(INT64_MIN), V_Int64(INT64_MAX)});
        EXPECT_GE(full, -9223372036854775808.0);
        EXPECT_LE(full, 9223372036854775807.0);
        // As doubles, INT64_MAX - 1, INT64_MAX and the bound in the check all round to 2 to the
        // power 63. The check therefore shows that the result did not wrap round to a negative
        // number.
        double top = Real(F_IRandomRangeBuiltin, {V_Int64(INT64_MAX - 1), V_Int64(INT64_MAX)});
        EXPECT_GE(top, 9223372036854775806.0);
        double r = Real(F_IRandomRangeBuiltin, {Num(3), Num(-2)});
        EXPECT_TRUE(r >= -2 && r <= 3 && r == std::floor(r)) << r;
        // Unlike irandom, the bound itself is excluded, on either side of zero: 7 gives 0 to 6,
        // and -7 gives -6 to 0.
        int64_t below = Random_IntBelow(-7);
        EXPECT_TRUE(below > -7 && below <= 0) << below;
        below = Random_IntBelow(7);
        EXPECT_TRUE(below >= 0 && below < 7) << below;
    }
    EXPECT_EQ(minusOne, (std::set<double>{-1, 0}));
}

TEST(Random, DirectFormsEqualTheirBuiltins)
{
    const double pairs[][2] = {{0, 10}, {10, 0}, {-5, 5}, {3, 3}, {-1e6, 1e6}};
    for (const auto& p : pairs) {
        // Each comparison seeds twice, once before the builtin and once before the direct form,
        // because every draw advances the shared generator. The pairs cover reversed, equal and
        // negative ends.
        Random_SetSeed(4);
        double builtin = Real(F_IRandomRangeBuiltin, {Num(p[0]), Num(p[1])});
        Random_SetSeed(4);
        EXPECT_EQ(F_IRandomRange(int64_t(p[0]), int64_t(p[1])), builtin);
        Random_SetSeed(5);
        builtin = Real(F_RandomRangeBuiltin, {Num(p[0]), Num(p[1])});
        Random_SetSeed(5);
        EXPECT_EQ(F_RandomRange(p[0], p[1]), builtin);
        Random_SetSeed(6);
        builtin = Real(F_IRandomBuiltin, {Num(p[0])});
        Random_SetSeed(6);
        EXPECT_EQ(F_IRandom(int64_t(p[0])), builtin);
        Random_SetSeed(7);
        builtin = Real(F_RandomBuiltin, {Num(p[1])});
        Random_SetSeed(7);
        EXPECT_EQ(F_Random(p[1]), builtin);
    }
}

TEST(MathsDirect, DirectFormsEqualTheirBuiltins)
{
    // The coordinates are floats, as the direct forms take them. Widening a float to double is
    // exact, so the builtins see the same numbers and the results can be compared for equality.
    const float points[][4] = {{0, 0, 0, 10}, {1.5f, -2, 7, 3.25f}, {5, 5, 5, 5}, {0, 0, -3, -4}, {100, 0, 0, 1}};
    for (const auto& p : points) {
        EXPECT_EQ(double(F_PointDirection(p[0], p[1], p[2], p[3])),
                  CallReals(F_PointDirectionBuiltin, {p[0], p[1], p[2], p[3]}));
        EXPECT_EQ(double(F_LengthdirX(p[0], p[1])), CallReals(F_LengthdirXBuiltin, {p[0], p[1]}));
        EXPECT_EQ(double(F_LengthdirY(p[2], p[3])), CallReals(F_LengthdirYBuiltin, {p[2], p[3]}));
    }
    for (double x : {-2.5, 0.0, 1.0, 3.14159, 1e10}) {
        EXPECT_EQ(F_Abs(x), CallReals(F_AbsBuiltin, {x}));
        EXPECT_EQ(F_Sign(x), CallReals(F_SignBuiltin, {x}));
        EXPECT_EQ(F_DegToRad(x), CallReals(F_DegToRadBuiltin, {x}));
        EXPECT_EQ(F_Sin(x), CallReals(F_SinBuiltin, {x}));
        // The cosine builtin has the precision of a float, as the cosf row of the table shows, so
        // this pair is compared within a tolerance instead of exactly.
        EXPECT_NEAR(F_Cos(x), CallReals(F_CosBuiltin, {x}), 1e-6 * (1 + std::fabs(x)));
    }
    RValue a = Num(4), b = S("9"), c = Num(-1);
    RValue* args[] = {&a, &b, &c};
    RValue out = Num(0);
    // The result is read through the returned pointer. Finding b's own string record there shows
    // that the winning text was not copied.
    EXPECT_EQ(F_Max(&out, 3, args)->str, b.str);
    EXPECT_EQ(F_Min(&out, 3, args)->real, -1);
    // Both ways of choosing start from the same seed, so they must pick the same position.
    // Comparing the kinds tells the text from the numbers.
    Random_SetSeed(3);
    F_Choose(&out, 3, args);
    Random_SetSeed(3);
    RValue viaBuiltin = Call(F_ChooseBuiltin, {Num(4), S("9"), Num(-1)});
    EXPECT_EQ(RValue_Kind(&out), RValue_Kind(&viaBuiltin));
    RValue_Release(&viaBuiltin);
    // The choice may have been the text "9", so out is released in its own right, besides b.
    RValue_Release(&out);
    RValue_Release(&b);
}
