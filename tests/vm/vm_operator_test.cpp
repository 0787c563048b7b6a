// Operator instructions: arithmetic, bitwise, shift and unary over every operand form, and their script-object forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "script/code_tables.h"
#include "support/vm_fixture.h"

namespace {

// One operand: a typed constant, a string constant, or argument n read as a variable.
struct Operand {
    // Goes into the instruction word as the operand's type selector, and for operands other than
    // Arg also tells Emit which push to write.
    GDType type;
    // Carries the value for GD_D and GD_F. F widens its float to double and Emit narrows it back,
    // which loses nothing.
    double d;
    // Carries int32, int64 and bool values, so a bool arrives in Emit as 0 or 1.
    int64_t l;
    const char* text;
    // -1 marks an operand that is not an argument. Zero is a real argument index, so the test for
    // it has to be arg >= 0.
    int arg;
    bool textAsVariable;
};

Operand D(double d) { return {GD_D, d, 0, nullptr, -1, false}; }
Operand F(float f) { return {GD_F, f, 0, nullptr, -1, false}; }
Operand I(int32_t i) { return {GD_I, 0, i, nullptr, -1, false}; }
Operand L(int64_t l) { return {GD_L, 0, l, nullptr, -1, false}; }
Operand B(bool b) { return {GD_B, 0, b, nullptr, -1, false}; }
Operand S(const char* text) { return {GD_S, 0, 0, text, -1, false}; }
// A string item under the variable type: a variable holding the text.
Operand VS(const char* text) { return {GD_V, 0, 0, text, -1, true}; }
// Leaves text null, so Emit has to look at arg before it looks at type.
Operand Arg(int n) { return {GD_V, 0, 0, nullptr, n, false}; }

// Opcodes as they stand in the top byte of an instruction word; Program and UnaryProgram shift
// them left by 24.
constexpr uint32_t kMul = 0x08, kDiv = 0x09, kRem = 0x0A, kMod = 0x0B, kAdd = 0x0C, kSub = 0x0D, kAnd = 0x0E,
                   kOr = 0x0F, kXor = 0x10, kNeg = 0x11, kNot = 0x12, kShl = 0x13, kShr = 0x14;

// Builds small code units around a single operator and runs them through VMFixture. Emit collects
// the string constants in m_texts, and InstallTexts must follow the last Emit so that every index
// handed out by Text has an entry in the table.
class VMOperatorTest : public VMFixture {
protected:
    void TearDown() override
    {
        // The installed table was built from m_image, a member of this fixture that dies with it,
        // so it is taken away before the base class tears down.
        CodeStrings_SetTable(nullptr, 0, 0);
        VMFixture::TearDown();
    }

    // Returns the index the text will have in the string table. Equal texts are not merged:
    // pushing "x" twice gives indices 0 and 1, and InstallTexts writes them in that same order.
    int32_t Text(const char* text)
    {
        m_texts.push_back(text);
        return int32_t(m_texts.size()) - 1;
    }

    // The texts in the game file's layout: a count, file offsets, then {length, characters, NUL}.
    void InstallTexts()
    {
        // Four zero bytes, the count, then one 4-byte offset per text. A single text "ab" makes a
        // 12-byte header, so its entry starts at 12: length 2 at 12, characters at 16 and 17, NUL
        // at 18, 19 bytes in total.
        m_image.assign(8 + 4 * m_texts.size(), 0);
        uint32_t count = uint32_t(m_texts.size());
        std::memcpy(&m_image[4], &count, 4);
        for (size_t i = 0; i < m_texts.size(); i++) {
            // Taken before the resize, since the old end of the image is where the new entry
            // begins. Offsets count from the start of the image, not from the table.
            uint32_t at = uint32_t(m_image.size());
            std::memcpy(&m_image[8 + 4 * i], &at, 4);
            uint32_t length = uint32_t(m_texts[i].size());
            // The zero fill supplies the closing NUL. Growing may move the buffer, so the copies
            // below take fresh addresses from m_image instead of keeping a pointer across this
            // line.
            m_image.resize(m_image.size() + 4 + length + 1, 0);
            std::memcpy(&m_image[at], &length, 4);
            std::memcpy(&m_image[at + 4], m_texts[i].data(), length);
        }
        // The 4 is the position of the count, the first field of the table inside the image.
        CodeStrings_SetTable(m_image.data(), 4, count);
    }

    // Appends the push for one operand. A string constant is also added to m_texts here, so a
    // program has to be emitted completely before InstallTexts is called.
    void Emit(GDBytecode& a, const Operand& o)
    {
        // An Arg operand has type GD_V and a null text; without this early return it would reach
        // the default branch and build a std::string from null.
        if (o.arg >= 0) {
            a.PushVar(-13, o.arg);
            return;
        }
        switch (o.type) {
        case GD_D: a.PushD(o.d); break;
        case GD_F: a.PushF(float(o.d)); break;
        case GD_I: a.PushI(int32_t(o.l)); break;
        case GD_L: a.PushL(o.l); break;
        case GD_B: a.PushB(o.l != 0); break;
        // Takes both GD_S and GD_V. S and VS push the same string item and differ just in the
        // selector that Program writes into the instruction word.
        default: a.PushS(Text(o.text)); break;
        }
    }

    // lhs op rhs with the word's selector and low bits; the result comes back through ret.v.
    CCode* Program(uint32_t opcode, const Operand& lhs, const Operand& rhs, uint32_t low = 0)
    {
        GDBytecode a;
        Emit(a, lhs);
        Emit(a, rhs);
        // Opcode in bits 24 to 31, left type in bits 20 to 23, right type in bits 16 to 19. The
        // low bits pick a variant: 0x100 and 0x200 the script-object forms, 0x8000 an unsigned
        // right shift.
        a.Word((opcode << 24) | (uint32_t(lhs.type) << 20) | (uint32_t(rhs.type) << 16) | low);
        a.Ret(GD_V);
        // Comes after both Emit calls because they are what fills m_texts. The table replaces the
        // one of the previous program, so a unit with texts should be run before the next one is
        // built.
        InstallTexts();
        return Unit(a, 4);
    }

    // Like Program with one operand: its type takes bits 16 to 19, the place of the right operand
    // in a binary word, and bits 20 to 23 stay zero.
    CCode* UnaryProgram(uint32_t opcode, const Operand& x, uint32_t low = 0)
    {
        GDBytecode a;
        Emit(a, x);
        a.Word((opcode << 24) | (uint32_t(x.type) << 16) | low);
        a.Ret(GD_V);
        InstallTexts();
        return Unit(a, 4);
    }

    // Texts of the program being built. Tests that loop over rows clear it before each row, so
    // that indices start again at 0 and the table holds that row's texts alone.
    std::vector<std::string> m_texts;
    std::vector<uint8_t> m_image;
};

// What a run must leave: a kind with a number or a text, or a message.
struct Expect {
    // Not looked at when error is set, because Check returns before it compares kinds; Err can
    // therefore leave it 0.
    uint32_t kind;
    double number;
    const char* text;
    const char* error;
    // Int64 results are compared here and not through number, since a double cannot hold every
    // int64: INT64_MAX would round up to 2 to the power 63.
    int64_t whole = 0;
};

Expect Num(double d) { return {VALUE_REAL, d, nullptr, nullptr}; }
Expect Int(int32_t i) { return {VALUE_INT32, double(i), nullptr, nullptr}; }
Expect Long(int64_t l) { return {VALUE_INT64, 0, nullptr, nullptr, l}; }
Expect Bool(bool b) { return {VALUE_BOOL, b ? 1.0 : 0.0, nullptr, nullptr}; }
Expect Str(const char* t) { return {VALUE_STRING, 0, t, nullptr}; }
Expect Err(const char* e) { return {0, 0, nullptr, e}; }

// A table row: the operands, the low bits and what must come out. Because low comes last and has a
// default, rows for the plain form can leave it out.
struct Case {
    const char* what;
    uint32_t opcode;
    Operand lhs, rhs;
    Expect expect;
    uint32_t low = 0;
};

// Runs the unit once and compares the outcome with c.expect. The code is passed in ready built, so
// c.opcode, the operands and c.low are not read here; the unary and conversion tests rely on that
// and fill those fields with placeholders.
void Check(VMOperatorTest* t, const Case& c, CCode* code)
{
    SCOPED_TRACE(c.what);
    // An expected error is settled first: such a run has no result to compare or release.
    if (c.expect.error) {
        EXPECT_EQ(t->RunError(code), c.expect.error);
        return;
    }
    RValue r = t->RunUnit(code);
    EXPECT_EQ(RValue_Kind(&r), c.expect.kind);
    if (c.expect.kind == VALUE_STRING) {
        EXPECT_EQ(V_Text(r), c.expect.text);
    } else if (c.expect.kind == VALUE_INT64) {
        EXPECT_EQ(r.v64, c.expect.whole);
    } else {
        // Reals, int32 and bools are compared as doubles, exactly and without a tolerance. The
        // kind was checked above, so an int32 3 cannot pass for a real 3.
        double got = VMUnits::RValue_ToRealOrNaN(r);
        // NaN differs from itself, so an expected NaN needs its own test; EXPECT_EQ would fail
        // even on the right result.
        if (std::isnan(c.expect.number))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_EQ(got, c.expect.number);
    }
    // A string result holds a reference that the caller has to give back.
    RValue_Release(&r);
}

// Operand order matters for text: a number on the left repeats or adds to a text on the right,
// while a text on the left with an int on the right is an execution error. Int32 and int64 results
// wrap, so 65536 * 65536, which is 2 to the power 32, leaves 0 in 32 bits.
TEST_F(VMOperatorTest, ArithmeticByOperandTypes)
{
    const double inf = std::numeric_limits<double>::infinity();
    // kRem is whole-number division and kMod the remainder. kRem cuts its operands first: 9 by 2.9
    // becomes 9 / 2 = 4, where dividing first would give 3, and 7 by 0.5 becomes a division by
    // zero. kMod keeps fractions and the dividend's sign: 5.5 by 2 is 1.5, -5 by 3 is -2. The
    // lowest integer divided by -1 has no representable quotient, so those rows pin the wrapped
    // value. A text added to a double is read as an integer: 2 + "3.7" is 2 + 3 = 5.
    const Case cases[] = {
        {"i+i wraps", kAdd, I(2147483647), I(1), Int(INT32_MIN)},
        {"l+l wraps", kAdd, L(INT64_MAX), L(1), Long(INT64_MIN)},
        {"i+l widens", kAdd, I(-1), L(int64_t(1) << 40), Long((int64_t(1) << 40) - 1)},
        {"i+d is double", kAdd, I(1), D(0.5), Num(1.5)},
        {"variable text minus int", kSub, VS("5"), I(2), Num(3.0)},
        {"variable text not numeric", kSub, VS("abc"), I(2), Err("unable to convert string \"abc\" to float")},
        {"d+s truncates the text", kAdd, D(2), S("3.7"), Num(5.0)},
        {"i+s reads an integer", kAdd, I(5), S("7.9"), Int(12)},
        {"l+s", kAdd, L(5), S("-7"), Long(-2)},
        {"i+s not numeric", kAdd, I(5), S("x"), Err("unable to convert string \"x\" to int64")},
        {"s+s concatenates", kAdd, S("ab"), S("cd"), Str("abcd")},
        {"s+i", kAdd, S("ab"), I(3), Err("DoAdd :: Execution Error")},
        {"i*s repeats", kMul, I(3), S("ab"), Str("ababab")},
        {"d*s truncates the count", kMul, D(2.9), S("ab"), Str("abab")},
        {"zero repeats", kMul, I(0), S("ab"), Str("")},
        {"negative repeats", kMul, I(-2), S("ab"), Str("")},
        {"s*i", kMul, S("ab"), I(3), Err("DoMul :: Execution Error")},
        {"too long a repeat", kMul, I(2000000000), S("ab"), Err("unable to repeat string: result too long")},
        {"i*i wraps", kMul, I(65536), I(65536), Int(0)},
        {"sub of texts", kSub, S("10"), S("0x1A"), Num(-16)},
        {"rem i", kRem, I(7), I(2), Int(3)},
        {"rem negative", kRem, I(-7), I(2), Int(-3)},
        {"rem d", kRem, D(7.9), D(2.0), Num(3.0)},
        {"rem d by i", kRem, D(7.9), I(2), Num(3.0)},
        {"rem d by l is long", kRem, D(9.5), L(2), Long(4)},
        {"rem i by d", kRem, I(9), D(2.9), Num(4.0)},
        {"rem small divisor", kRem, D(7), D(0.5), Err("DoRem :: Divide by zero")},
        {"rem int zero", kRem, I(7), I(0), Err("DoRem :: Divide by zero")},
        {"rem int32 min by -1", kRem, I(INT32_MIN), I(-1), Int(INT32_MIN)},
        {"rem int64 min by -1", kRem, L(INT64_MIN), L(-1), Long(INT64_MIN)},
        {"rem NaN dividend", kRem, D(std::nan("")), D(2.0), Num(double(INT64_MIN / 2))},
        {"rem infinite divisor", kRem, D(5), D(inf), Num(-0.0)},
        {"div d by zero", kDiv, D(1), D(0), Num(inf)},
        {"div i by zero", kDiv, I(1), I(0), Err("DoDiv :: Divide by zero")},
        {"div i truncates", kDiv, I(-7), I(2), Int(-3)},
        {"div int64 min by -1", kDiv, L(INT64_MIN), I(-1), Long(INT64_MIN)},
        {"mod d", kMod, D(5.5), I(2), Num(1.5)},
        {"mod negative", kMod, I(-5), I(3), Int(-2)},
        {"mod int32 min by -1", kMod, I(INT32_MIN), I(-1), Int(0)},
        {"mod small divisor", kMod, D(5), D(1e-11), Err("DoMod :: Divide by zero")},
        {"mod int zero", kMod, I(7), I(0), Err("DoMod :: Divide by zero")},
        {"f*f", kMul, F(1), F(2), Err("DoMul :: Execution Error")},
        {"b+b", kAdd, B(1), B(1), Err("DoAdd :: Execution Error")},
        {"b-d", kSub, B(1), D(1), Err("DoSub:: Execution Error")},
        {"s-s not numeric", kSub, S("ab"), S("1"), Err("unable to convert string \"ab\" to float")},
    };
    for (const Case& c : cases) {
        // Drops the texts of the previous row, so this row's first text gets index 0 again.
        m_texts.clear();
        Check(this, c, Program(c.opcode, c.lhs, c.rhs, c.low));
    }
}

// A string result over the length limit is refused, whether joined or repeated; one at the limit is made.
TEST_F(VMOperatorTest, StringResultsStopAtTheLengthLimit)
{
    // The limit is a global, so it must be put back at the end or later tests would run with a
    // limit of 6. A failed EXPECT does not leave the function, which means the restoring line is
    // still reached.
    const int64_t saved = g_StringLengthLimit;
    g_StringLengthLimit = 6;
    // The limit itself is allowed: "abc" + "def" and three times "ab" make exactly 6 characters.
    // "abc" + "defg" makes 7 and four times "ab" makes 8, and both are refused.
    const Case cases[] = {
        {"join at the limit", kAdd, S("abc"), S("def"), Str("abcdef")},
        {"join over the limit", kAdd, S("abc"), S("defg"), Err("unable to add strings: result too long")},
        {"repeat at the limit", kMul, I(3), S("ab"), Str("ababab")},
        {"repeat over the limit", kMul, I(4), S("ab"), Err("unable to repeat string: result too long")},
    };
    for (const Case& c : cases) {
        m_texts.clear();
        Check(this, c, Program(c.opcode, c.lhs, c.rhs, c.low));
    }
    g_StringLengthLimit = saved;
}

// The string errors after a failed read, seen while errors are caught: the second message stands.
TEST_F(VMOperatorTest, StringErrorsNameTheHandler)
{
    struct Row {
        uint32_t opcode;
        Operand lhs, rhs;
        const char* message;
    };
    // Each row pairs a number with the text "x", which cannot be read as one. The selector decides
    // the path too: kDiv appears with "x" as GD_V and as GD_S, and the two have different wording.
    const Row rows[] = {
        {kSub, I(1), S("x"), "DoSub :: Execution Engine - Cannot operate on string type"},
        {kDiv, I(1), VS("x"), "DoDiv :1: Execution Engine - Cannot operate on string type"},
        {kDiv, I(1), S("x"), "DoDiv :: Execution Engine - Cannot operate on string type"},
        {kRem, I(1), VS("x"), "DoRem :1: Execution Engine - Cannot operate on string type"},
        {kMod, VS("x"), I(1), "DoMod :: Execution Engine - Cannot operate on string type"},
        {kAnd, VS("x"), I(1), "DoAnd :: Execution Engine - Cannot operate on string type"},
    };
    for (const Row& row : rows) {
        m_texts.clear();
        CCode* code = Program(row.opcode, row.lhs, row.rhs);
        // Catching is on for this one run. The flag is cleared first, so that finding it set
        // afterwards proves the error came from this run and not from an earlier row.
        g_ErrorCatching = true;
        g_ErrorFlag = false;
        RValue r = RunUnit(code);
        // Switched off before the RunError call below, which runs the same unit again and expects
        // the first error to end it.
        g_ErrorCatching = false;
        EXPECT_TRUE(g_ErrorFlag) << row.message;
        EXPECT_EQ(RValue_Kind(&r), VALUE_REAL) << "an aborted run leaves the result";
        RValue_Release(&r);
        // Without catching the first error stops the run; the string error needs the read to pass.
        EXPECT_EQ(RunError(code), "unable to convert string \"x\" to float");
    }
}

// Variable operands of the wrong kind, in each handler's own wording.
TEST_F(VMOperatorTest, KindErrorsOfVariableOperands)
{
    RefDynamicArrayOfRValue* array = Keep(RefDynamicArrayOfRValue::Create());
    RValue arrayValue = V_Kind(VALUE_ARRAY);
    arrayValue.arr = array;
    // onLeft tells which side the variable is on; the other side is the int 1.
    struct Row {
        uint32_t opcode;
        bool onLeft;
        RValue value;
        const char* message;
    };
    // Where a message carries a number, 1 stands for the right operand, which was pushed last and
    // lies on top of the stack, and 2 for the left. kMul names neither handler nor side, and kShl
    // gives no number for its right operand.
    const Row rows[] = {
        {kSub, false, arrayValue, "DoSub :1: illegal array use"},
        {kSub, true, arrayValue, "DoSub :2: illegal array use"},
        {kAdd, false, V_Ptr(nullptr), "DoAdd :1: illegal pointer use"},
        {kDiv, true, V_Kind(VALUE_UNDEFINED), "DoDiv :2: undefined value"},
        {kRem, false, V_Kind(VALUE_NULL), "DoRem :1: Malformed variable"},
        {kMul, false, arrayValue, "illegal array use"},
        {kMul, true, arrayValue, "Variable is malformed"},
        {kMul, true, V_Kind(VALUE_UNDEFINED), "undefined value"},
        {kShl, false, arrayValue, "DoShl :: illegal array use"},
        {kShl, true, arrayValue, "DoShl :2: illegal array use"},
        {kXor, false, V_Kind(VALUE_NULL), "DoXor :1: Malformed variable"},
    };
    for (const Row& row : rows) {
        CCode* code = row.onLeft ? Program(row.opcode, Arg(0), I(1)) : Program(row.opcode, I(1), Arg(0));
        RValue value;
        // Every run gets a copy of its own, since the row's value is shared with other rows and
        // arrayValue is needed again further down.
        RValue_InitCopy(&value, &row.value);
        EXPECT_EQ(RunError(code, {value}), row.message);
    }
    // Caught: the kind error, then the execution error; the reserved variable slot holds undefined,
    // which the end of the run releases without harm.
    {
        CatchingScope catching;
        RValue value;
        RValue_InitCopy(&value, &arrayValue);
        RValue r = RunUnit(Program(kSub, D(1), Arg(0)), {value});
        EXPECT_TRUE(g_ErrorFlag);
        RValue_Release(&r);
        // The first copy went into the previous run, so the second run needs a new one.
        RValue_InitCopy(&value, &arrayValue);
        r = RunUnit(Program(kShr, D(1), Arg(0)), {value});
        RValue_Release(&r);
    }
    RValue_Release(&arrayValue);
}

// Doubles are cut to int64 before the bits are combined: 12.9 | 10 is 12 | 10 = 14. An infinity or
// a NaN becomes INT64_MIN. An int32 next to an int64 is sign-extended, so -1 keeps all the bits of
// 0x1FFFFFFFF.
TEST_F(VMOperatorTest, BitwiseAndShifts)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Shift counts wrap at the width of the left operand: 33 acts as 1 on an int32, 65 as 1 on an
    // int64. With a double involved, a right shift keeps the sign and the result is then read as
    // unsigned: -8 >> 1 is -4, which gives 4294967292 for an int32 on the left and, rounded to a
    // double, 2 to the power 64 for a double. With 0x8000 the top bit ends up clear even for a
    // count of 0, so -1 becomes INT64_MAX.
    const Case cases[] = {
        {"and i", kAnd, I(12), I(10), Int(8)},
        {"or d with i", kOr, D(12.9), I(10), Num(14.0)},
        {"xor of bools", kXor, B(1), B(1), Bool(false)},
        {"and of bools", kAnd, B(1), B(1), Bool(true)},
        {"or of d and b", kOr, D(4), B(1), Num(5.0)},
        {"xor of d and b", kXor, D(4), B(1), Err("DoXor :: Execution Error")},
        {"and l with i", kAnd, L(0x1FFFFFFFFLL), I(-1), Long(0x1FFFFFFFFLL)},
        {"or of an infinity", kOr, D(inf), I(0), Num(double(INT64_MIN))},
        {"and of texts", kAnd, S("12"), S("10"), Num(8.0)},
        {"shl i by 33", kShl, I(1), I(33), Int(2)},
        {"shl l by 65", kShl, L(1), L(65), Long(2)},
        {"shl i by d in 32 bits", kShl, I(1), D(31), Num(double(INT32_MIN))},
        {"shl d", kShl, D(1), D(40), Num(double(int64_t(1) << 40))},
        {"shl of bools", kShl, B(1), B(1), Err("DoShl :: Execution Error")},
        {"shr i", kShr, I(-8), I(1), Int(-4)},
        {"shr i unsigned", kShr, I(-8), I(1), Int(0x7ffffffc), 0x8000},
        {"shr d reads unsigned", kShr, D(-8), D(1), Num(1.8446744073709552e19)},
        {"shr i by d reads unsigned 32", kShr, I(-8), D(1), Num(4294967292.0)},
        {"shr l unsigned", kShr, L(-1), L(0), Long(INT64_MAX), 0x8000},
        {"shr of a NaN", kShr, D(std::nan("")), I(63), Num(1.8446744073709552e19)},
    };
    for (const Case& c : cases) {
        m_texts.clear();
        Check(this, c, Program(c.opcode, c.lhs, c.rhs, c.low));
    }
}

TEST_F(VMOperatorTest, UnaryOperators)
{
    struct Row {
        const char* what;
        uint32_t opcode;
        Operand x;
        Expect expect;
        uint32_t low = 0;
    };
    // The low bits change the operation. For kNeg, 0x100 negates and 0x200 just converts to a
    // number, so "3" gives -3 and 3. For kNot, 0x100 is the logical not with a bool result and
    // 0x200 the bitwise one, so 5 gives -6.
    const Row rows[] = {
        {"neg of a static text", kNeg, S("5"), Num(-5)},
        {"neg of a variable text", kNeg, VS("2.5"), Num(-2.5)},
        {"neg of int32 min wraps", kNeg, I(INT32_MIN), Int(INT32_MIN)},
        {"neg of int64", kNeg, L(7), Long(-7)},
        {"neg of a double", kNeg, D(0.25), Num(-0.25)},
        {"not of bool 0", kNot, B(0), Bool(true)},
        {"not of bool 1", kNot, B(1), Bool(false)},
        {"not of int32 0", kNot, I(0), Int(-1)},
        {"not of 1.5", kNot, D(1.5), Num(-2.0)},
        {"not of a NaN", kNot, D(std::nan("")), Num(double(INT64_MAX))},
        {"not of a text", kNot, S("3"), Num(-4)},
        {"neg of a bad text", kNeg, S("x"), Err("unable to convert string \"x\" to float")},
        {"neg selector 2", kNeg, S("3"), Num(3), 0x200},
        {"neg selector 1", kNeg, S("3"), Num(-3), 0x100},
        {"not selector 1 of empty", kNot, S(""), Bool(true), 0x100},
        {"not selector 2", kNot, D(5), Num(-6), 0x200},
    };
    for (const Row& row : rows) {
        m_texts.clear();
        // The Case carries just the name and the expectation to Check. The operand is repeated to
        // fill both sides, and row.low is already part of the word UnaryProgram built.
        Check(this, Case{row.what, row.opcode, row.x, row.x, row.expect}, UnaryProgram(row.opcode, row.x, row.low));
    }
    RefDynamicArrayOfRValue* array = Keep(RefDynamicArrayOfRValue::Create());
    RValue arrayValue = V_Kind(VALUE_ARRAY);
    arrayValue.arr = array;
    // arrayValue goes into this one run, so no copy is made for it.
    EXPECT_EQ(RunError(UnaryProgram(kNeg, Arg(0)), {arrayValue}), "DoNeg :1: illegal array use");
    EXPECT_EQ(RunError(UnaryProgram(kNot, Arg(0)), {V_Ptr(nullptr)}), "DoNot :: Malformed variable");
    EXPECT_EQ(RunError(UnaryProgram(kNeg, Arg(0)), {V_Kind(VALUE_UNDEFINED)}), "DoNeg :1: undefined value");
    // Code whose static type lies about the item: the text item is read as a number, never patched in place.
    m_texts.clear();
    GDBytecode lying;
    lying.PushS(Text("text"));
    // Written by hand because UnaryProgram takes both the push and the selector from one Operand
    // and so cannot make them disagree. Here the selector says GD_D while the stack holds a
    // string.
    lying.Word(uint32_t(kNeg) << 24 | (GD_D << 16));
    lying.Ret(GD_V);
    InstallTexts();
    RValue r = RunUnit(Unit(lying));
    // The mismatch raises no error: the text "text" counts as the number 0, and the result is a
    // real.
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.real, 0.0);
}

// Low bits 0x100 and 0x200 select the script rules, under which numeric results are reals even for
// int operands. Division by zero gives infinity and a remainder by zero gives NaN, where the plain
// int forms raise an error.
TEST_F(VMOperatorTest, ScriptObjectForms)
{
    const double inf = std::numeric_limits<double>::infinity();
    // For kAdd, 0x100 joins as text, so 1 and "2" give "12", and 0x200 adds as numbers and gives
    // 3. Bitwise operands are reduced to 32 bits: 4294967299 is 2 to the power 32 plus 3, leaving
    // 3, and 3 | 4 = 7. A shift count of 33 acts as 1. With 0x8100 the -1 is read as 0xFFFFFFFF,
    // and shifting that right by 28 leaves 15.
    const Case cases[] = {
        {"add concatenates", kAdd, I(1), S("2"), Str("12"), 0x100},
        {"numeric add", kAdd, I(1), S("2"), Num(3), 0x200},
        {"sub", kSub, S("5"), B(1), Num(4), 0x100},
        {"mul", kMul, S(" 0x10 "), D(2), Num(32), 0x100},
        {"div by zero", kDiv, I(1), I(0), Num(inf), 0x100},
        {"mod by zero", kMod, I(5), I(0), Num(std::nan("")), 0x100},
        {"mod by infinity", kMod, I(5), D(inf), Num(5), 0x100},
        {"mod of infinity", kMod, D(inf), I(2), Num(std::nan("")), 0x100},
        {"mod", kMod, D(-5.5), I(2), Num(-1.5), 0x100},
        {"and", kAnd, D(-1), S("12"), Num(12), 0x100},
        {"or", kOr, D(4294967296.0 + 3), I(4), Num(7), 0x200},
        {"shl", kShl, I(1), I(33), Num(2), 0x100},
        {"shr", kShr, I(-16), I(2), Num(-4), 0x100},
        {"shr unsigned", kShr, I(-1), I(28), Num(15), 0x8100},
    };
    for (const Case& c : cases) {
        m_texts.clear();
        Check(this, c, Program(c.opcode, c.lhs, c.rhs, c.low));
    }
    // NaN comes out with the conversions' bit pattern; -0 % 3 keeps its sign.
    RValue r = RunUnit(Program(kMod, I(5), I(0), 0x100));
    uint64_t bits;
    // Comparing doubles cannot tell one NaN from another, so the raw bytes are copied out and
    // compared as an integer.
    std::memcpy(&bits, &r.real, 8);
    EXPECT_EQ(bits, JS_NOT_A_NUMBER_BITS);
    r = RunUnit(Program(kMod, D(-0.0), I(3), 0x100));
    EXPECT_EQ(r.real, 0.0);
    // 0.0 and -0.0 compare equal, so the line above would accept either; the sign needs a check of
    // its own.
    EXPECT_TRUE(std::signbit(r.real));
}

} // namespace

namespace {

// Derives from VMOperatorTest to reuse its operands, text table and Check for conversions and
// comparisons.
class VMConversionTest : public VMOperatorTest {
protected:
    // Converts x to the type in to. The target sits in bits 20 to 23 and the source in bits 16 to
    // 19. With 0x100 or 0x200 in low the script rules choose the result kind, bool or number,
    // whatever target is given.
    CCode* ConvProgram(const Operand& x, GDType to, uint32_t low = 0)
    {
        GDBytecode a;
        Emit(a, x);
        a.Word((0x07u << 24) | (uint32_t(to) << 20) | (uint32_t(x.type) << 16) | low);
        a.Ret(GD_V);
        InstallTexts();
        return Unit(a, 4);
    }
};

TEST_F(VMConversionTest, EveryPairOfTypes)
{
    struct Row {
        const char* what;
        Operand x;
        GDType to;
        Expect expect;
        uint32_t low = 0;
    };
    // Fractions are cut toward zero, so -2.75 becomes -2, and a float loses its fraction even on
    // the way to a double. Values out of range, and NaN, become the lowest integer of the target.
    // A number counts as true from around one half: 0.6 is true, "0.4" and -1 are false. A static
    // text may spell TRUE or False in these cases, while a text typed as a variable needs "true"
    // exactly; "TRUE" then gives false without an error.
    const Row rows[] = {
        {"i to v is a number", I(7), GD_V, Num(7)},
        {"l to v keeps int64", L(int64_t(1) << 40), GD_V, Long(int64_t(1) << 40)},
        {"b to v", B(1), GD_V, Bool(true)},
        {"s to v", S("hi"), GD_V, Str("hi")},
        {"f to d truncates", F(2.75f), GD_D, Num(2.0)},
        {"d to i truncates", D(-2.75), GD_I, Int(-2)},
        {"a NaN to i", D(std::nan("")), GD_I, Int(INT32_MIN)},
        {"a large double to l", D(1e30), GD_L, Long(INT64_MIN)},
        {"l to i keeps the low bits", L(0x100000005LL), GD_I, Int(5)},
        {"i to l sign-extends", I(-3), GD_L, Long(-3)},
        {"s to i reads an integer", S("12.9"), GD_I, Int(12)},
        {"s to d", S("2.5x"), GD_D, Num(2.5)},
        {"s to b numeric", S("1"), GD_B, Bool(true)},
        {"s to b below a half", S("0.4"), GD_B, Bool(false)},
        {"s to b TRUE", S("TRUE"), GD_B, Bool(true)},
        {"s to b False", S("False"), GD_B, Bool(false)},
        {"s to b yes", S("yes"), GD_B, Err("unable to convert string \"yes\" to bool")},
        {"s to d not numeric", S("q"), GD_D, Err("unable to convert string \"q\" to float")},
        {"s to l not numeric", S("q"), GD_L, Err("unable to convert string \"q\" to int64")},
        {"variable TRUE to b is exact", VS("TRUE"), GD_B, Bool(false)},
        {"variable true to b", VS("true"), GD_B, Bool(true)},
        {"d to b", D(0.6), GD_B, Bool(true)},
        {"i to b", I(-1), GD_B, Bool(false)},
        {"d to s", D(0.1), GD_S, Str("0.1")},
        {"large d to s", D(1e20), GD_S, Str("1e+20")},
        {"b to s", B(1), GD_S, Str("true")},
        {"l to s", L(-9000000000LL), GD_S, Str("-9000000000")},
        {"variable string to s", VS("same"), GD_S, Str("same")},
        {"v to v", VS("x"), GD_V, Err("DoConv :: Execution Error")},
        {"to a marker type", I(1), GD_U, Err("DoConv :: Execution Error")},
        {"to bool by the script rules", S(""), GD_D, Bool(false), 0x100},
        {"to a number by the script rules", S(" 0x10 "), GD_B, Num(16), 0x200},
    };
    for (const Row& row : rows) {
        m_texts.clear();
        // The opcode is 0 because Check does not read it; the conversion word is already in the
        // code.
        Check(this, Case{row.what, 0, row.x, row.x, row.expect}, ConvProgram(row.x, row.to, row.low));
    }
}

TEST_F(VMConversionTest, VariablesOfOtherKinds)
{
    // Undefined converts to bool as false, but converting the same value to a number is an error,
    // as the next check shows.
    RValue r = RunUnit(ConvProgram(Arg(0), GD_B), {V_Kind(VALUE_UNDEFINED)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL);
    EXPECT_EQ(r.real, 0.0);
    EXPECT_EQ(RunError(ConvProgram(Arg(0), GD_D), {V_Kind(VALUE_UNDEFINED)}), "DoConv :1: illegal undefined/null use");
    EXPECT_EQ(RunError(ConvProgram(Arg(0), GD_D), {V_Ptr(nullptr)}), "DoConv :1: illegal pointer use");
    RValue number = RunUnit(ConvProgram(Arg(0), GD_S), {V_Real(2.5)});
    EXPECT_EQ(V_Text(number), "2.5");
    // This result is a string and holds a reference, unlike the bool in r.
    RValue_Release(&number);
    // The fast handler prepared for int32 to variable gives what the general one does.
    GDBytecode a;
    a.PushI(9);
    a.Conv(GD_I, GD_V);
    a.Ret(GD_V);
    r = RunUnit(Unit(a));
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.real, 9.0);
}

// A builtin whose result is a value never assigned.
void UnsetResult(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Unset is not the same as undefined: undefined still converts to bool, while an unset value
    // is reported as a variable that could not be found.
    result = V_Kind(VALUE_UNSET);
}

// An unset variable fails to convert and leaves the stack as it was: caught, the run ends there.
TEST_F(VMConversionTest, AnUnsetVariableFailsToConvert)
{
    // Registered before the unit runs, because the Call below is how an unset value gets onto the
    // stack.
    Code_Function_Add("unset_result", UnsetResult, 0, false);
    GDBytecode a;
    a.Call(0, 0);
    a.Conv(GD_V, GD_D);
    a.Ret(GD_V);
    CCode* code = Unit(a);
    // Run first without catching, to see the message; the same unit then runs again with errors
    // caught.
    EXPECT_EQ(RunError(code), "DoConv :1: Could not find variable");
    CatchingScope catching;
    RValue r = RunUnit(code);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(r.real, -12345.0);
}

// A reference error no try handler takes, as the run reports it.
std::string Uncaught(const char* message)
{
    // Compared as a whole string, so the prefix and both newlines have to match. Execution errors
    // such as those of DoConv reach RunError without this wrapping.
    return std::string("Unable to find a handler for exception ") + message + "\n\n";
}

// Unset operands of the script-object forms raise the reference errors; a failed conversion pushes nothing.
TEST_F(VMConversionTest, UnsetOperandsOfTheScriptObjectForms)
{
    Code_Function_Add("unset_result", UnsetResult, 0, false);
    // unsetLeft tells which operand comes from unset_result; the other is the int 1.
    struct Row {
        uint32_t opcode;
        bool unsetLeft;
        uint32_t low;
        const char* message;
    };
    // The wording depends on the variant as well as the opcode: for an unset right operand, kAdd
    // ends its message with the word "operator" under 0x100 and without it under 0x200.
    const Row rows[] = {
        {kAdd, true, 0x100, "could not find variable before '+' operator"},
        {kAdd, false, 0x100, "could not find variable after '+' operator"},
        {kAdd, false, 0x200, "could not find variable after '+'"},
        {kMul, false, 0x100, "could not find lhs variable on multiply"},
        {kMod, true, 0x100, "could not find lhs variable on mod"},
        {kOr, true, 0x100, "could not find variable before '|'"},
        {kShr, false, 0x100, "could not find variable after '>>'"},
    };
    for (const Row& row : rows) {
        GDBytecode a;
        // The left operand is pushed first, so the order of Call and PushI decides which side is
        // unset.
        if (row.unsetLeft) {
            a.Call(0, 0);
            a.PushI(1);
        } else {
            a.PushI(1);
            a.Call(0, 0);
        }
        // The selectors have to follow the push order above: GD_V for the side that came from the
        // call and GD_I for the constant.
        a.Word((row.opcode << 24) | ((row.unsetLeft ? GD_V : GD_I) << 20) | ((row.unsetLeft ? GD_I : GD_V) << 16) | row.low);
        a.Ret(GD_V);
        EXPECT_EQ(RunError(Unit(a)), Uncaught(row.message));
    }
    GDBytecode unary;
    unary.Call(0, 0);
    // 0x100 picks the logical not; the operand's type goes in bits 16 to 19, as in UnaryProgram.
    unary.Word((uint32_t(kNot) << 24) | (GD_V << 16) | 0x100);
    unary.Ret(GD_V);
    EXPECT_EQ(RunError(Unit(unary)), Uncaught("could not find lhs variable in logical not"));
    // A discarded value must have been found too.
    GDBytecode discard;
    discard.Call(0, 0);
    discard.Popz(GD_V);
    // Had the discard passed, the unit would end normally with 1, so the expected error can come
    // from nothing but Popz.
    discard.PushImmediate(1);
    discard.Ret(GD_I);
    EXPECT_EQ(RunError(Unit(discard)), Uncaught("DoPopNull : Could not find variable"));
}

// set: the classic kinds by static types and value kinds, then the script-object kinds.
TEST_F(VMConversionTest, Comparisons)
{
    struct Row {
        const char* what;
        int kind;
        Operand lhs, rhs;
        Expect expect;
    };
    // A text that is no number is simply unequal to a number, but ordering the two raises an
    // error. NaN is neither equal nor unequal under the classic kinds. A GD_F operand never
    // matches a number here, so 1 against 1 is unequal. Strict equality treats int32 and real as
    // one type, so 1 and 1.0 are not strictly unequal, while "1" and 1 are not strictly equal.
    const Row rows[] = {
        {"within the epsilon equal", 3, I(1), D(1.000001), Bool(true)},
        {"within the epsilon not less", 1, I(1), D(1.000001), Bool(false)},
        {"text against a number: equal", 3, S("abc"), D(5), Bool(false)},
        {"text against a number: not equal", 4, S("abc"), D(5), Bool(true)},
        {"text against a number: less", 1, S("abc"), D(5), Err("unable to convert string \"abc\" to float")},
        {"text against an int: less", 1, I(5), S("abc"), Err("unable to convert string \"abc\" to int64")},
        {"numeric text equals an int", 3, S("12"), I(12), Bool(true)},
        {"numeric text orders", 6, I(13), S("12"), Bool(true)},
        {"bool item equals TRUE", 3, B(1), S("TRUE"), Bool(true)},
        {"bool item equals 1", 3, B(1), S("1"), Bool(true)},
        {"bool item against yes", 3, B(1), S("yes"), Bool(false)},
        {"bool item against yes ordered", 5, B(1), S("yes"), Err("unable to convert string \"yes\" to bool")},
        {"bool variable against TRUE", 3, Arg(0), S("TRUE"), Bool(false)},
        {"texts", 1, S("abc"), S("abd"), Bool(true)},
        {"texts equal", 3, VS("x"), S("x"), Bool(true)},
        {"int64 extremes", 1, L(INT64_MIN), L(INT64_MAX), Bool(true)},
        {"same infinities", 3, D(std::numeric_limits<double>::infinity()), D(std::numeric_limits<double>::infinity()), Bool(true)},
        {"NaN is never equal", 3, D(std::nan("")), D(1), Bool(false)},
        {"NaN is never unequal", 4, D(std::nan("")), D(1), Bool(false)},
        {"float against a number", 3, F(1), D(1), Bool(false)},
        {"float against a number, not equal", 4, F(1), D(1), Bool(true)},
        {"script less", 7, S("a"), S("b"), Bool(true)},
        {"script greater", 8, I(3), S("2"), Bool(true)},
        {"script less or equal of NaN", 9, D(std::nan("")), I(1), Bool(false)},
        {"script greater or equal", 10, I(2), I(2), Bool(true)},
        {"loose equality", 12, S("1"), B(1), Bool(true)},
        {"loose inequality", 13, S("1"), I(1), Bool(false)},
        {"strict equality", 14, S("1"), I(1), Bool(false)},
        {"strict inequality", 15, I(1), D(1), Bool(false)},
    };
    for (const Row& row : rows) {
        m_texts.clear();
        GDBytecode a;
        Emit(a, row.lhs);
        Emit(a, row.rhs);
        // Set takes the right type before the left, the reverse of the order in which the operands
        // are pushed.
        a.Set(row.kind, row.rhs.type, row.lhs.type);
        a.Ret(GD_V);
        InstallTexts();
        CCode* code = Unit(a, 4);
        SCOPED_TRACE(row.what);
        if (row.expect.error) {
            // The argument is passed for every row, though just the row with Arg(0) reads it.
            EXPECT_EQ(RunError(code, {V_Bool(true)}), row.expect.error);
            continue;
        }
        RValue r = RunUnit(code, {V_Bool(true)});
        EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL);
        EXPECT_EQ(r.real, row.expect.number);
    }
}

TEST_F(VMConversionTest, ComparisonsOfUndefinedArraysAndTheEpsilon)
{
    auto compare = [this](int kind, GDType left, GDType right, std::vector<RValue> args, bool* truth) {
        GDBytecode a;
        a.PushVar(-13, 0);
        a.PushVar(-13, 1);
        a.Set(kind, right, left);
        a.Ret(GD_V);
        CCode* code = Unit(a, 2);
        std::string error = Raised([&] {
            RValue r = RunUnit(code, args);
            *truth = r.real != 0.0;
            RValue_Release(&r);
        });
        return error;
    };
    bool truth = false;
    // Undefined equals undefined but not 0, although it converts to false.
    EXPECT_EQ(compare(3, GD_V, GD_V, {V_Kind(VALUE_UNDEFINED), V_Kind(VALUE_UNDEFINED)}, &truth), "<none>");
    EXPECT_TRUE(truth);
    EXPECT_EQ(compare(3, GD_V, GD_V, {V_Kind(VALUE_UNDEFINED), V_Real(0)}, &truth), "<none>");
    EXPECT_FALSE(truth);
    EXPECT_EQ(compare(4, GD_V, GD_V, {V_Kind(VALUE_UNDEFINED), V_Real(0)}, &truth), "<none>");
    EXPECT_TRUE(truth);
    RefDynamicArrayOfRValue* one = Keep(RefDynamicArrayOfRValue::Create());
    RefDynamicArrayOfRValue* two = Keep(RefDynamicArrayOfRValue::Create());
    // Adds a reference by hand for each value it makes, because every operand handed to a run
    // stands for a reference of its own; the count that came from Create stays with the test until
    // the releases below.
    auto arrayOf = [](RefDynamicArrayOfRValue* array) {
        RValue v = V_Kind(VALUE_ARRAY);
        v.arr = array;
        array->m_refCount++;
        return v;
    };
    EXPECT_EQ(compare(1, GD_V, GD_V, {arrayOf(one), V_Real(1)}, &truth), "illegal array use");
    // Arrays are equal by identity: one equals itself but not two, although nothing has been put
    // into either. Ordering an array against a number is an error.
    EXPECT_EQ(compare(3, GD_V, GD_V, {arrayOf(one), arrayOf(one)}, &truth), "<none>");
    EXPECT_TRUE(truth);
    EXPECT_EQ(compare(3, GD_V, GD_V, {arrayOf(one), arrayOf(two)}, &truth), "<none>");
    EXPECT_FALSE(truth);
    EXPECT_EQ(compare(3, GD_V, GD_V, {V_Kind(VALUE_VEC3), V_Real(0)}, &truth), "DoSet :2: Malformed variable");
    RValue a = V_Kind(VALUE_ARRAY), b = V_Kind(VALUE_ARRAY); // the test's own references
    a.arr = one;
    b.arr = two;
    RValue_Release(&a);
    RValue_Release(&b);

    // Another global that has to be restored. With an epsilon of 0, 1 is less than 1.000001, the
    // very pair that Comparisons expects to count as equal under the normal setting.
    double saved = Math_Epsilon;
    Math_Epsilon = 0;
    EXPECT_EQ(compare(1, GD_V, GD_V, {V_Real(1), V_Real(1.000001)}, &truth), "<none>");
    EXPECT_TRUE(truth);
    Math_Epsilon = saved;

    Code_Function_Add("unset_result", UnsetResult, 0, false);
    GDBytecode in;
    // The left operand is an ordinary int, so the error must come from the unset value on the
    // right.
    in.PushI(1);
    in.Call(0, 0);
    in.Set(11, GD_V, GD_I);
    in.Ret(GD_V);
    EXPECT_EQ(RunError(Unit(in)), Uncaught("could not find variable after 'in'"));
    GDBytecode notObject;
    notObject.PushI(1);
    notObject.PushI(2);
    // Both operands are valid numbers, yet in needs an object on its right. This message arrives
    // bare, without the wrapping that Uncaught adds.
    notObject.Set(11, GD_I, GD_I);
    notObject.Ret(GD_V);
    EXPECT_EQ(RunError(Unit(notObject)), "right-hand side of in operator must be an object");
}

} // namespace
