// Operators of compiled code: the kind-by-kind rules, their messages and the integer edge cases.
#include "core/rvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "data/math_builtins.h"
#include "support/script_values.h"

namespace {

enum Op { ADD, SUB, MUL, DIV, MOD };

RValue* Apply(Op op, RValue* v, const RValue* w)
{
    switch (op) {
    case ADD: return RValue_AddAssign(v, w);
    case SUB: return RValue_SubAssign(v, w);
    case MUL: return RValue_MulAssign(v, w);
    case DIV: return RValue_DivAssign(v, w);
    default: return RValue_ModAssign(v, w);
    }
}

// The value's kind and payload as one readable text, so one column of the table checks both.
std::string Show(const RValue& v)
{
    char text[128];
    switch (RValue_Kind(&v)) {
    // Seventeen significant digits tell any two doubles apart, so a result that is slightly off
    // does not print like the expected one. Values such as 7.5 are exact and still print short.
    case VALUE_REAL: std::snprintf(text, sizeof text, "number %.17g", v.real); break;
    // A bool keeps its payload as a real and may hold more than 0 or 1, so it is printed as a
    // number: true plus 1 shows as "bool 2".
    case VALUE_BOOL: std::snprintf(text, sizeof text, "bool %.17g", v.real); break;
    case VALUE_INT32: std::snprintf(text, sizeof text, "int32 %d", v.v32); break;
    case VALUE_INT64: std::snprintf(text, sizeof text, "int64 %lld", static_cast<long long>(v.v64)); break;
    case VALUE_STRING: return "string " + V_Text(v);
    // For the remaining kinds only the number is shown, for example "kind 5" for undefined.
    default: std::snprintf(text, sizeof text, "kind %u", RValue_Kind(&v)); break;
    }
    return text;
}

// The operands are functions and not values, so each test builds its own when it runs and can
// release them afterwards without touching the table.
struct OperatorCase {
    const char* name;
    std::function<RValue()> left;
    Op op;
    std::function<RValue()> right;
    const char* result;  // Show() of the left value afterwards
    const char* raised;  // message, or "<none>"
};

// Printed, and so named in CTest, by its name alone: the raw bytes would show addresses.
void PrintTo(const OperatorCase& c, std::ostream* out)
{
    *out << c.name;
}

class OperatorTable : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorTable, LeftOperandBecomesTheResult)
{
    const OperatorCase& c = GetParam();
    RValue v = c.left();
    RValue w = c.right();
    std::string raised = Raised([&] { Apply(c.op, &v, &w); });
    EXPECT_EQ(raised, c.raised);
    // The left value is checked after a raise as well: a failed operation has to leave it as it
    // was, so those rows repeat the left operand as the result.
    EXPECT_EQ(Show(v), c.result);
    RValue_Release(&v);
    RValue_Release(&w);
}

constexpr int64_t TWO_32 = int64_t{1} << 32;

// Mostly the left kind decides. An int32 adding 2^32 + 5 takes its low 32 bits, so 1 becomes 6,
// but multiplying or dividing by an int64 widens it to int64. Integer division by zero gives an
// infinity with the sign of the left side, while a remainder by zero raises. The smallest integer
// divided by -1 wraps to itself. Multiplication repeats text only when the string is on the right;
// 2e9 copies of "ab" are refused.
const OperatorCase OPERATOR_CASES[] = {
    {"NumberTimesStringRepeats", [] { return V_Real(3); }, MUL, [] { return V_String("ab"); }, "string ababab", "<none>"},
    {"ZeroTimesStringIsEmpty", [] { return V_Real(0); }, MUL, [] { return V_String("ab"); }, "string ", "<none>"},
    {"NegativeTimesStringIsEmpty", [] { return V_Int32(-1); }, MUL, [] { return V_String("ab"); }, "string ", "<none>"},
    {"StringTimesNumberIsBad", [] { return V_String("ab"); }, MUL, [] { return V_Real(3); }, "string ab",
     "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
    {"StringPlusString", [] { return V_String("a"); }, ADD, [] { return V_String("b"); }, "string ab", "<none>"},
    {"StringPlusNumberRaises", [] { return V_String("a"); }, ADD, [] { return V_Real(1); }, "string a",
     "unable to add a number to string"},
    {"NumberPlusStringReadsTheText", [] { return V_Real(1); }, ADD, [] { return V_String("2.5"); }, "number 3.5", "<none>"},
    {"Int32PlusRealBecomesNumber", [] { return V_Int32(7); }, ADD, [] { return V_Real(0.5); }, "number 7.5", "<none>"},
    {"Int32PlusSmallInt64StaysInt32", [] { return V_Int32(7); }, ADD, [] { return V_Int64(1); }, "int32 8", "<none>"},
    {"Int32PlusWideInt64TakesItsLow32Bits", [] { return V_Int32(1); }, ADD, [] { return V_Int64(TWO_32 + 5); }, "int32 6", "<none>"},
    {"Int32MinusWideInt64TakesItsLow32Bits", [] { return V_Int32(1); }, SUB, [] { return V_Int64(TWO_32 + 5); }, "int32 -4", "<none>"},
    {"Int64PlusInt32StaysInt64", [] { return V_Int64(TWO_32); }, ADD, [] { return V_Int32(-1); }, "int64 4294967295", "<none>"},
    {"Int32PlusInt32Wraps", [] { return V_Int32(INT32_MAX); }, ADD, [] { return V_Int32(1); }, "int32 -2147483648", "<none>"},
    {"Int32TimesInt64BecomesInt64", [] { return V_Int32(7); }, MUL, [] { return V_Int64(3); }, "int64 21", "<none>"},
    {"Int32TimesInt32Wraps", [] { return V_Int32(2147483647); }, MUL, [] { return V_Int32(2); }, "int32 -2", "<none>"},
    {"Int32DivisionTruncates", [] { return V_Int32(-7); }, DIV, [] { return V_Int32(2); }, "int32 -3", "<none>"},
    {"Int32RemainderTakesLeftSign", [] { return V_Int32(-7); }, MOD, [] { return V_Int32(2); }, "int32 -1", "<none>"},
    {"Int32MinByMinusOneWraps", [] { return V_Int32(INT32_MIN); }, DIV, [] { return V_Int32(-1); }, "int32 -2147483648", "<none>"},
    {"Int32MinModMinusOneIsZero", [] { return V_Int32(INT32_MIN); }, MOD, [] { return V_Int32(-1); }, "int32 0", "<none>"},
    {"Int64MinByMinusOneWraps", [] { return V_Int64(INT64_MIN); }, DIV, [] { return V_Int64(-1); }, "int64 -9223372036854775808", "<none>"},
    {"Int64MinModMinusOneIsZero", [] { return V_Int64(INT64_MIN); }, MOD, [] { return V_Int32(-1); }, "int64 0", "<none>"},
    {"Int32ByIntegerZeroIsInfinity", [] { return V_Int32(5); }, DIV, [] { return V_Int32(0); }, "number inf", "<none>"},
    {"Int64ByIntegerZeroIsInfinity", [] { return V_Int64(-5); }, DIV, [] { return V_Int64(0); }, "number -inf", "<none>"},
    {"Int32ByInt64BecomesInt64", [] { return V_Int32(9); }, DIV, [] { return V_Int64(2); }, "int64 4", "<none>"},
    {"BoolStaysBool", [] { return V_Bool(true); }, ADD, [] { return V_Real(1); }, "bool 2", "<none>"},
    {"StringMinusNumber", [] { return V_String("6"); }, SUB, [] { return V_Real(1); }, "number 5", "<none>"},
    {"StringByString", [] { return V_String("6"); }, DIV, [] { return V_String("2"); }, "number 3", "<none>"},
    {"RealModTakesLeftSign", [] { return V_Real(-5.5); }, MOD, [] { return V_Real(2); }, "number -1.5", "<none>"},
    {"RealModZeroRaises", [] { return V_Real(5.5); }, MOD, [] { return V_Real(0); }, "number 5.5", "unable to mod by 0"},
    {"Int32ModZeroRaises", [] { return V_Int32(5); }, MOD, [] { return V_Int32(0); }, "int32 5", "unable to mod by 0"},
    {"NumberByPtrIsBad", [] { return V_Real(4); }, DIV, [] { return V_Ptr(nullptr); }, "number 4",
     "invalid type for /= lhs=4 (type=0), rhs=null (type=3)"},
    {"UndefinedOperandRaisesBeforeTheBadOperands", [] { return V_Kind(VALUE_UNDEFINED); }, ADD, [] { return V_Real(1); },
     "kind 5", "unable to add undefined to a string"},
    {"NullLeftIsBad", [] { return V_Kind(VALUE_NULL); }, SUB, [] { return V_Int32(2); }, "kind 12",
     "invalid type for -= lhs= (type=12), rhs=2 (type=7)"},
    {"StringTimesTooLongIsRefused", [] { return V_Real(2e9); }, MUL, [] { return V_String("ab"); }, "number 2000000000",
     "unable to repeat string: result too long"},
};

// The row's name becomes part of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Operators, OperatorTable, ::testing::ValuesIn(OPERATOR_CASES),
                         [](const ::testing::TestParamInfo<OperatorCase>& info) { return info.param.name; });

// Compiled code of `result = a + int64(b)` (or `-`): the builtin's int64 meets an int32 local.
void qsl_Script_wide_operand(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    RValue wide = {{0}, 0, VALUE_UNDEFINED};
    RValue argument;
    // The builtin gets a copy of the argument, which is released right after the call; the
    // caller's value keeps its own reference.
    RValue_InitCopy(&argument, args[1]);
    F_Int64(wide, self, other, 1, &argument);
    RValue_Release(&argument);
    // The result is emptied before the operator writes to it, so a value the caller left there is
    // not lost with its reference.
    RValue_Release(&result);
    // The count is checked first, so the function can be called with two arguments and then adds.
    if (argc > 2 && RValue_ToBool(args[2]))
        RValue_Sub(&result, args[0], &wide);
    else
        RValue_Add(&result, args[0], &wide);
    RValue_Release(&wide);
}

struct WideOperandCase {
    int32_t left;
    double wide;  // the int64 builtin's argument
    bool subtract;
    const char* result;
};

TEST(Operators, CompiledCodeKeepsAnInt32LeftWithAnInt64FromTheBuiltin)
{
    // The wide numbers pass through a double on their way to the builtin. Both 2^32 + 5 and 2^40
    // are below 2^53, so they arrive exactly.
    const WideOperandCase cases[] = {
        {7, 1, false, "int32 8"},
        {1, 4294967301.0, false, "int32 6"},     // 2^32 + 5: its low 32 bits are 5
        {1, 4294967301.0, true, "int32 -4"},
        {-1, 1099511627776.0, false, "int32 -1"}, // 2^40: low 32 bits 0
        {INT32_MAX, 1, false, "int32 -2147483648"},
    };
    for (const WideOperandCase& c : cases) {
        RValue a = V_Int32(c.left);
        RValue b = V_Real(c.wide);
        RValue minus = V_Bool(c.subtract);
        RValue* args[] = {&a, &b, &minus};
        RValue result = {{0}, 0, VALUE_UNDEFINED};
        qsl_Script_wide_operand(nullptr, nullptr, result, 3, args);
        EXPECT_EQ(Show(result), c.result) << c.left << (c.subtract ? " - " : " + ") << c.wide;
        RValue_Release(&result);
    }
}

TEST(Operators, CatchingLetsFailedOperationsGoOn)
{
    // While this scope lives, a failing operator sets g_ErrorFlag and returns where it would
    // otherwise raise, so the left value it leaves behind can be examined.
    CatchingScope catching;
    RValue v = V_Int32(5);
    RValue zero = V_Int32(0);
    RValue_ModAssign(&v, &zero);
    EXPECT_TRUE(g_ErrorFlag);
    // The int32 has to change its kind here, because only a real can hold the NaN that stands for
    // the failed remainder.
    ASSERT_EQ(RValue_Kind(&v), VALUE_REAL);
    EXPECT_TRUE(std::isnan(v.real));

    // Cleared by hand, or the flag from the first failure would make the next check pass without a
    // second one.
    g_ErrorFlag = false;
    RValue r = V_Real(5.5);
    RValue_ModAssign(&r, &zero);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_TRUE(std::isnan(r.real));

    RValue count = V_Real(2e9);
    RValue ab = V_String("ab");
    RValue_MulAssign(&count, &ab);
    // Unlike the remainder, a refused repetition leaves its left operand alone: no NaN, still the
    // count.
    EXPECT_EQ(Show(count), "number 2000000000");
    RValue_Release(&ab);
}

// Appending in place (a sole owner) and joining into a new record both stop at the length limit, leaving
// the left operand as it was.
TEST(Operators, AppendStopsAtTheLengthLimit)
{
    // The limit is global, so it is saved here and put back at the end for the tests that follow.
    const int64_t saved = g_StringLengthLimit;
    g_StringLengthLimit = 4;
    RValue v = V_String("ab");
    RValue cd = V_String("cd");
    // Four characters are exactly the limit and still allowed. The same append once more would
    // make six and is refused.
    RValue_AddAssign(&v, &cd);
    EXPECT_EQ(Show(v), "string abcd");
    EXPECT_EQ(Raised([&] { RValue_AddAssign(&v, &cd); }), "unable to add strings: result too long");
    EXPECT_EQ(Show(v), "string abcd");
    RValue shared = V_Real(0);
    // A second holder means the record may no longer be extended in place, so the next append has
    // to take the path that joins into a new record.
    RValue_Assign(&shared, &v);
    EXPECT_EQ(Raised([&] { RValue_AddAssign(&v, &v); }), "unable to add strings: result too long");
    EXPECT_EQ(Show(shared), "string abcd");
    RValue_Release(&shared);
    RValue_Release(&v);
    RValue_Release(&cd);
    g_StringLengthLimit = saved;
}

TEST(Operators, NativeOperandForms)
{
    RValue v = V_Int32(1);
    RValue_AddAssignInt64(&v, TWO_32 + 5);
    EXPECT_EQ(Show(v), "int32 6");
    // Plain assignment is enough between the cases because numbers hold no reference that would
    // need releasing.
    v = V_Int32(1);
    RValue_AddAssignInt64(&v, -3);
    EXPECT_EQ(Show(v), "int32 -2");
    v = V_Int64(1);
    // The left kind is kept again: an int64 stays int64 with a native int, just as the int32 above
    // stayed int32 with a native int64.
    RValue_AddAssignInt(&v, -3);
    EXPECT_EQ(Show(v), "int64 -2");
    v = V_Int32(2);
    RValue_AddAssignReal(&v, 0.25);
    EXPECT_EQ(Show(v), "number 2.25");
    v = V_Bool(false);
    RValue_AddAssignInt(&v, 3);
    EXPECT_EQ(Show(v), "bool 3");

    RValue s = V_String("x");
    EXPECT_EQ(Raised([&] { RValue_AddAssignInt(&s, 1); }), "unable to add a number to string");
    EXPECT_EQ(Raised([&] { RValue_AddAssignReal(&s, 1); }), "unable to add a number to string");
    RValue_Release(&s);
    RValue n = V_Kind(VALUE_NULL);
    // The message gives the right side as type 10: the native argument is reported under the kind
    // of its form, int64. The null on the left prints as empty text.
    EXPECT_EQ(Raised([&] { RValue_AddAssignInt64(&n, 4); }), "invalid type for += lhs= (type=12), rhs=4 (type=10)");
}

TEST(Operators, ValueFormsLeaveTheirOperands)
{
    RValue a = V_String("ab");
    RValue b = V_String("cd");
    RValue r;
    RValue_Add(&r, &a, &b);
    EXPECT_EQ(Show(r), "string abcd");
    EXPECT_EQ(V_Text(a), "ab");
    // Still a single reference: the result has a record of its own and does not hold on to the
    // operand's.
    EXPECT_EQ(a.str->count, 1);
    RValue_Release(&r);

    RValue three = V_Int32(3);
    // The native number stands on the left here, so the string is repeated, as in the table's
    // number times string.
    RValue_IntMul(&r, 2, &b);
    EXPECT_EQ(Show(r), "string cdcd");
    RValue_Release(&r);
    RValue_MulInt64(&r, &three, 5);
    EXPECT_EQ(Show(r), "int64 15");
    RValue_RealSub(&r, 10.5, &three);
    EXPECT_EQ(Show(r), "number 7.5");
    // The native int forms do not agree on the result's kind. With an int32 of 3 on the left, the
    // remainder and the subtraction give a real, while the addition below stays int32.
    RValue_ModInt(&r, &three, 2);
    EXPECT_EQ(Show(r), "number 1");
    RValue_SubInt(&r, &three, 1);
    EXPECT_EQ(Show(r), "number 2");
    RValue_AddInt(&r, &three, 1);
    EXPECT_EQ(Show(r), "int32 4");
    RValue_DivReal(&r, &three, 2);
    EXPECT_EQ(Show(r), "number 1.5");
    EXPECT_EQ(Show(three), "int32 3");

    // A failing value form releases its temporary copy (the sanitizer build checks the leak).
    EXPECT_EQ(Raised([&] { RValue_AddInt(&r, &a, 1); }), "unable to add a number to string");
    EXPECT_EQ(a.str->count, 1);
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST(Operators, StringSelfAppend)
{
    RValue s = V_String("ab");
    // Both operands are the same record, so the append has to read the text it is extending. It
    // must add the original two characters once and stop.
    RValue_AddAssign(&s, &s);
    EXPECT_EQ(Show(s), "string abab");
    RValue other;
    RValue_InitCopy(&other, &s); // shared record: the append must not change the other holder
    RValue tail = V_String("!");
    RValue_AddAssign(&s, &tail);
    EXPECT_EQ(Show(s), "string abab!");
    EXPECT_EQ(Show(other), "string abab");
    RValue_Release(&s);
    RValue_Release(&other);
    RValue_Release(&tail);
}

TEST(Operators, IntegerComparisonsUseTheEpsilon)
{
    // The value is 0.000005 short of 1, close enough to count as equal. It is therefore not less
    // than 1, though a plain comparison of the doubles would say so. 0.9 lies outside the
    // tolerance and compares as usual.
    RValue near = V_Real(0.999995);
    EXPECT_TRUE(RValue_EqualsInt(&near, 1));
    EXPECT_FALSE(RValue_LessInt(&near, 1));
    EXPECT_TRUE(RValue_LessEqualInt(&near, 1));
    EXPECT_TRUE(RValue_GreaterEqualInt(&near, 1));
    RValue below = V_Real(0.9);
    EXPECT_TRUE(RValue_LessInt(&below, 1));
    EXPECT_FALSE(RValue_GreaterInt(&below, 1));
    EXPECT_TRUE(RValue_NotEqualsInt(&below, 1));

    // Undefined has no order: less, less-or-equal and greater-or-equal are all false, so a false
    // "less" does not imply "greater or equal". Only the inequality holds.
    RValue undefined = V_Kind(VALUE_UNDEFINED);
    EXPECT_FALSE(RValue_LessInt(&undefined, 1));
    EXPECT_FALSE(RValue_LessEqualInt(&undefined, 1));
    EXPECT_FALSE(RValue_GreaterEqualInt(&undefined, 1));
    EXPECT_FALSE(RValue_EqualsInt(&undefined, 1));
    EXPECT_TRUE(RValue_NotEqualsInt(&undefined, 1));
}

} // namespace
