// The kind-pair rules of RValue_Compare, its errors and the ds precision.
#include "core/rvalue.h"
#include "core/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/ds_values.h"

using namespace dstest;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct CompareCase {
    const char* name;
    RValue a;
    RValue b;
    // Usually -1, 0 or 1 for below, equal and above. 1 also stands for many pairs that have no
    // order, and -2 marks undefined against a number, a bool or a struct.
    int expected;
};

// Holds the string values of a table and releases them afterwards.
struct Texts {
    // Keeps one copy of each string value made, so the destructor can release it once. The copies
    // handed out share that reference and must not be used after this object is gone.
    std::vector<RValue> held;
    RValue operator()(const char* text)
    {
        held.push_back(V_String(text));
        return held.back();
    }
    ~Texts()
    {
        for (RValue& v : held)
            RValue_Release(&v);
    }
};

RValue AbsentText()
{
    // A string value whose record has a null text pointer, unlike an empty string. The record is
    // static because the returned value points to it, and it is not released by the tests.
    static RefString record{nullptr, 1, 0};
    return Kind(VALUE_STRING, &record);
}

} // namespace

TEST(ValueCompare, KindPairsAtDsPrecision)
{
    // Declared before the table so that it is destroyed after it, which keeps the strings alive
    // for the whole loop.
    Texts s;
    RefDynamicArrayOfRValue array1, array2;
    // Elements of one array have rising addresses, which fixes the order the struct cases depend
    // on. The lower address compares as the greater, giving 1. The two cells below serve the
    // pointer case in the same way.
    ZyObjectBase objects[2] = {ZyObjectBase(0, VALUE_UNSET), ZyObjectBase(0, VALUE_UNSET)};
    RValue lowObj = Kind(VALUE_OBJECT, &objects[0]);
    RValue highObj = Kind(VALUE_OBJECT, &objects[1]);
    int cells[2];

    // Several results are not what plain arithmetic suggests. Int32 16777217 equals the real
    // 16777216, as in single precision, where the former rounds to the latter. INT32_MIN against 1
    // gives 1, because the difference wraps to a positive number. A bool facing an integer is
    // truncated, so 1.9 equals 1 and 0.999999999 equals 0. NaN gives 1 on either side, so swapping
    // operands does not always flip the sign. Text facing a number uses its numeric prefix, 12 for
    // "12abc", and gets no tolerance: "1e-9" is above 0 although the precision is 1e-08.
    CompareCase cases[] = {
        {"0.1+0.2 vs 0.3", V_Real(0.1 + 0.2), V_Real(0.3), 0},
        {"1 vs 1.0000001", V_Real(1), V_Real(1.0000001), -1},
        {"1.0000001 vs 1", V_Real(1.0000001), V_Real(1), 1},
        {"+inf vs +inf", V_Real(kInf), V_Real(kInf), 0},
        {"-inf vs -inf", V_Real(-kInf), V_Real(-kInf), 0},
        {"+inf vs -inf", V_Real(kInf), V_Real(-kInf), 1},
        {"-inf vs +inf", V_Real(-kInf), V_Real(kInf), -1},
        {"NaN vs NaN", V_Real(kNaN), V_Real(kNaN), 1},
        {"NaN vs 0", V_Real(kNaN), V_Real(0), 1},
        {"0 vs NaN", V_Real(0), V_Real(kNaN), 1},
        {"NaN vs int32", V_Real(kNaN), V_Int32(0), 1},
        {"bool vs number", Bool(1), V_Real(1.000000001), 0},
        {"number vs int64", V_Real(5), V_Int64(5), 0},
        {"int64 vs number", V_Int64(4), V_Real(5), -1},
        {"int32 16777217 vs 16777216", V_Int32(16777217), V_Real(16777216), 0},
        {"16777216 vs int32 16777217", V_Real(16777216), V_Int32(16777217), 0},
        {"int32 2 vs 2.5", V_Int32(2), V_Real(2.5), -1},
        {"int64 2^53+1 vs 2^53", V_Int64((1LL << 53) + 1), V_Int64(1LL << 53), 1},
        {"int32 pair below", V_Int32(-5), V_Int32(3), -1},
        {"int32 difference wraps", V_Int32(INT32_MIN), V_Int32(1), 1},
        {"int32 vs int64", V_Int32(7), V_Int64(7), 0},
        {"int64 vs int32", V_Int64(6), V_Int32(7), -1},
        {"int32 vs bool truncated", V_Int32(1), Bool(1.9), 0},
        {"bool vs int64", Bool(2.5), V_Int64(3), -1},
        {"int32 vs bool, no tolerance", V_Int32(0), Bool(0.999999999), 0},
        {"12abc vs 12", s("12abc"), V_Real(12), 0},
        {"12 vs 12abc", V_Real(12), s("12abc"), 0},
        {"12abc vs int64 12", s("12abc"), V_Int64(12), 0},
        {"int32 13 vs 12abc", V_Int32(13), s("12abc"), 1},
        {"1e-9 vs 0 ignores tolerance", s("1e-9"), V_Real(0), 1},
        {"0 vs 1e-9", V_Real(0), s("1e-9"), -1},
        {"abc vs 0", s("abc"), V_Real(0), 1},
        {"0 vs abc", V_Real(0), s("abc"), 1},
        {"inf text vs inf", s("inf"), V_Real(kInf), 0},
        {"TRUE vs true", s("TRUE"), Bool(1), 0},
        {"0.7 vs true", s("0.7"), Bool(1), 0},
        {"yes vs false", s("yes"), Bool(0), 1},
        {"false vs FALSE", Bool(0), s("FALSE"), 0},
        {"a vs b", s("a"), s("b"), -1},
        {"b vs a", s("b"), s("a"), 1},
        {"same texts", s("ab"), s("ab"), 0},
        {"absent vs empty", AbsentText(), s(""), 0},
        {"absent vs a", AbsentText(), s("a"), 1},
        {"a vs absent", s("a"), AbsentText(), 1},
        {"same array", Kind(VALUE_ARRAY, &array1), Kind(VALUE_ARRAY, &array1), 0},
        {"distinct arrays", Kind(VALUE_ARRAY, &array1), Kind(VALUE_ARRAY, &array2), 1},
        {"two empty array values", Kind(VALUE_ARRAY), Kind(VALUE_ARRAY), 1},
        {"array vs number", Kind(VALUE_ARRAY, &array1), V_Real(0), 1},
        {"number vs array", V_Real(0), Kind(VALUE_ARRAY, &array1), 1},
        {"array vs text", Kind(VALUE_ARRAY, &array1), s("x"), 1},
        {"empty array value vs undefined", Kind(VALUE_ARRAY), Undef(), 0},
        {"undefined vs array", Undef(), Kind(VALUE_ARRAY, &array1), 1},
        {"undefined vs 0", Undef(), V_Real(0), -2},
        {"0 vs undefined", V_Real(0), Undef(), -2},
        {"undefined vs struct", Undef(), lowObj, -2},
        {"bool vs undefined", Bool(1), Undef(), -2},
        {"undefined vs undefined", Undef(), Undef(), 0},
        {"undefined vs text", Undef(), s("a"), 1},
        {"same struct", lowObj, lowObj, 0},
        {"lower struct address first", lowObj, highObj, 1},
        {"higher struct address first", highObj, lowObj, -1},
        {"lower pointer first", Kind(VALUE_PTR, &cells[0]), Kind(VALUE_PTR, &cells[1]), 1},
        {"vec3 vs number", Kind(VALUE_VEC3), V_Real(0), 1},
        {"number vs vec3", V_Real(0), Kind(VALUE_VEC3), -1},
        {"null vs null", Kind(VALUE_NULL), Kind(VALUE_NULL), 1},
        {"number vs pointer", V_Real(3), Kind(VALUE_PTR, &cells[0]), -1},
        {"text vs struct", s("a"), lowObj, 1},
        {"unset vs text falls through", Kind(VALUE_UNSET), s("a"), 1},
        {"number vs unknown kind", V_Real(1), Kind(20), -1},
    };
    for (const CompareCase& c : cases) {
        // The comparison works on copies, leaving the table entry as the reference for the byte
        // checks at the end of the loop.
        RValue a = c.a, b = c.b;
        EXPECT_EQ(RValue_Compare(&a, &b, false, g_DsPrecision), c.expected) << c.name;
        // The container marks above the kind bits change nothing, and neither operand is touched.
        RValue ma = a, mb = b;
        // The operands get different marks, both top bits here and only one on the other, so the
        // results hold only if the marks are masked off before the kinds are compared.
        ma.kind |= 0xC0000000u;
        mb.kind |= 0x40000000u;
        EXPECT_EQ(RValue_Compare(&ma, &mb, false, g_DsPrecision), c.expected) << c.name << " (marked)";
        // Comparing bytes also works for the NaN cases, where comparing the numbers with == would
        // fail on an unchanged value.
        EXPECT_EQ(std::memcmp(&a, &c.a, sizeof a), 0) << c.name;
        EXPECT_EQ(std::memcmp(&b, &c.b, sizeof b), 0) << c.name;
    }
}

TEST(ValueCompare, StringCountsUnchanged)
{
    RValue t = V_String("12");
    RValue n = V_Real(12);
    EXPECT_EQ(RValue_Compare(&t, &n, true, g_DsPrecision), 0);
    // Reading the text as a number must neither keep nor drop a reference. With the count still 1,
    // the release below is the one that matches V_String.
    EXPECT_EQ(t.str->count, 1);
    RValue_Release(&t);
}

TEST(ValueCompare, ReportedErrors)
{
    RefDynamicArrayOfRValue array;
    RValue abc = V_String("abc"), yes = V_String("yes");
    RValue arr = Kind(VALUE_ARRAY, &array), zero = V_Real(0), f = Bool(0), unset = Kind(VALUE_UNSET);
    RValue i64 = V_Int64(1);

    // The report flag governs failed text conversions and array use: the same operands raise a
    // message with true and none with false. Unset operands raise theirs even with false, also
    // when the other side is an array. The conversion message names the type of the other operand:
    // float, int64 or bool.
    struct ErrorCase {
        const char* name;
        const RValue* a;
        const RValue* b;
        bool report;
        const char* message;
    } cases[] = {
        {"abc vs 0", &abc, &zero, true, "unable to convert string \"abc\" to float"},
        {"0 vs abc", &zero, &abc, true, "unable to convert string \"abc\" to float"},
        {"abc vs int64", &abc, &i64, true, "unable to convert string \"abc\" to int64"},
        {"yes vs false", &yes, &f, true, "unable to convert string \"yes\" to bool"},
        {"array vs number", &arr, &zero, true, "Illegal array use"},
        {"number vs array", &zero, &arr, true, "Illegal array use"},
        {"unset vs number", &unset, &zero, false, "Cannot compare unset variables"},
        {"number vs unset", &zero, &unset, false, "Cannot compare unset variables"},
        {"unset vs unset", &unset, &unset, false, "Cannot compare unset variables"},
        {"array vs unset", &arr, &unset, false, "Cannot compare unset variables"},
        {"abc vs 0 silent", &abc, &zero, false, ""},
        {"array vs number silent", &arr, &zero, false, ""},
    };
    for (const ErrorCase& c : cases) {
        // An empty expected message means that nothing was raised, as in the two silent cases.
        EXPECT_EQ(RaisedMessage([&] { RValue_Compare(c.a, c.b, c.report, g_DsPrecision); }), c.message) << c.name;
    }
    // Only the two strings hold references made here. The array is a local object that arr merely
    // points to, so arr is not released.
    RValue_Release(&abc);
    RValue_Release(&yes);
}

TEST(ValueCompare, PrecisionIsAbsoluteAndSharedByCallers)
{
    // The precision is global, so its value is saved here and put back before the last check.
    double saved = g_DsPrecision;
    EXPECT_DOUBLE_EQ(saved, 1e-8);
    DS_SetPrecision(-0.5);
    EXPECT_DOUBLE_EQ(g_DsPrecision, 0.5);
    RValue a = V_Real(1), b = V_Real(1.4);
    // The difference of 0.4 lies within 0.5, so the values are equal.
    EXPECT_EQ(RValue_Compare(&a, &b, false, g_DsPrecision), 0);
    DS_SetPrecision(saved);
    // The same operands are now far more than 1e-08 apart, so 1 comes out below 1.4. Only the
    // precision changed between the two calls.
    EXPECT_EQ(RValue_Compare(&a, &b, false, g_DsPrecision), -1);
}
