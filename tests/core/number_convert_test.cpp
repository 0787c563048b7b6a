// Texts and values read as numbers by the script-object rules: blanks, hexadecimal, infinities, NaN.
#include "core/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "support/object_fixture.h"
#include "support/script_values.h"

namespace {

uint64_t BitsOf(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST(NumberConvert, TextToNumber)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {nullptr, 0.0},
        {"", 0.0},
        {" \t\n", 0.0},
        {" 12 ", 12.0},
        {"\t3.5\n", 3.5},
        {"\xC2\xA0" "7" "\xE2\x80\xA8", 7.0}, // no-break space and line separator are blanks too
        {"-2.5e2", -250.0},
        {".5", 0.5},
        {"+8", 8.0},
        {"0x1F", 31.0},
        {"0X1f ", 31.0},
        {"0x", NAN},
        {"0xg", NAN},
        {"-0x10", -16.0}, // after a sign the C library reads the text, hexadecimal included
        {"Infinity", INFINITY},
        {"-Infinity", -INFINITY},
        {"+Infinity", INFINITY},
        {"Infinityx", NAN},
        {"inf", NAN},   // strtod's own spellings are not script numbers
        {"nan", NAN},
        {"+nAn", NAN},  // after a sign strtod reads its NaN, which must still be the runtime's one
        {"-nan", NAN},
        {"-inf", -INFINITY}, // the C library's spellings after a sign are read as it reads them
        {".", NAN},
        {"12abc", NAN},
        {"1 2", NAN},
        {"\xC2", NAN},  // half a no-break space is no blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "<null>");
        double x = NumberConvert_TextToNumber(c.text);
        if (std::isnan(c.expected)) // exactly the runtime's NaN, not any NaN
            EXPECT_EQ(BitsOf(x), JS_NOT_A_NUMBER_BITS);
        else
            EXPECT_EQ(x, c.expected);
    }
}

TEST(NumberConvert, ValuesOfEveryKind)
{
    RValue text = V_String(" 0x10 ");
    EXPECT_EQ(NumberConvert_ValueToNumber(&text), 16.0);
    RValue_Release(&text);
    RValue word = V_String("ten");
    EXPECT_EQ(BitsOf(NumberConvert_ValueToNumber(&word)), JS_NOT_A_NUMBER_BITS);
    RValue_Release(&word);

    RValue real = V_Real(-1.5), yes = V_Bool(true), small = V_Int32(-7), big = V_Int64(int64_t{1} << 40);
    EXPECT_EQ(NumberConvert_ValueToNumber(&real), -1.5);
    EXPECT_EQ(NumberConvert_ValueToNumber(&yes), 1.0);
    EXPECT_EQ(NumberConvert_ValueToNumber(&small), -7.0);
    EXPECT_EQ(NumberConvert_ValueToNumber(&big), 1099511627776.0);
    RValue null = V_Kind(VALUE_NULL), undefined = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(NumberConvert_ValueToNumber(&null), 0.0);
    EXPECT_TRUE(std::isnan(NumberConvert_ValueToNumber(&undefined)));

    // The value form: a plain real, whatever the output held before.
    RValue out = V_Int32(99);
    out.flags = 0x7;
    RValue source = V_String("2.25");
    EXPECT_EQ(F_JS_ToNumber(&out, &source, 0), 0);
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_REAL});
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.real, 2.25);
    RValue_Release(&source);
}

// Primitive hooks of test objects: a number, a text, nothing, a thrown exception.
int PrimitiveNumber(ZyObjectBase*, RValue* out, int hint)
{
    *out = V_Real(hint == VALUE_REAL ? 42 : -1);
    return 0;
}

int PrimitiveText(ZyObjectBase*, RValue* out, int)
{
    RValue_InitString(out, "12");
    return 0;
}

int PrimitiveNone(ZyObjectBase*, RValue*, int)
{
    return 1;
}

int PrimitiveThrown(ZyObjectBase*, RValue*, int)
{
    return 2;
}

using NumberConvertObjects = ObjectTest;

TEST_F(NumberConvertObjects, ObjectsConvertThroughTheNearestPrimitiveHook)
{
    const struct {
        const char* what;
        ZyPrimitiveHook own;
        ZyPrimitiveHook inherited;
        int code;
        double number; // NaN bits checked when the conversion fails
    } cases[] = {
        {"its own hook, asked for a number", PrimitiveNumber, PrimitiveNone, 0, 42},
        {"the prototype's hook", nullptr, PrimitiveText, 0, 12},
        {"a hook without a primitive", PrimitiveNone, nullptr, 1, 0},
        {"a hook whose method threw", PrimitiveThrown, nullptr, 2, 0},
        {"no hook anywhere", nullptr, nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZyObjectBase* prototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        prototype->m_primitiveHook = c.inherited;
        ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        object->m_primitiveHook = c.own;
        object->m_prototype = prototype;
        RValue value = V_Kind(VALUE_OBJECT);
        value.obj = object;
        RValue out = V_Kind(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToNumber(&out, &value, 0), c.code);
        if (c.code == 0) {
            EXPECT_EQ(out.real, c.number);
        } else {
            EXPECT_EQ(BitsOf(NumberConvert_ValueToNumber(&value)), JS_NOT_A_NUMBER_BITS);
        }
    }
}

} // namespace
