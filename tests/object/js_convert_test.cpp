// Conversions by the script-object rules: ToNumber with its text grammar, ToInt32, ToUint32,
// ToString, ToPrimitive, ToObject, the callable test and the throws of native code.
#include "object/js_call.h"
#include "object/js_convert.h"

#include <cmath>
#include <cstring>

#include "core/text.h"
#include "instance/instance.h"
#include "js_fixture.h"

namespace {

// Gives the bit pattern of a double, for checks where == is no help: NaN differs from itself, and
// 0.0 equals -0.0. Copying the bytes avoids reading the double through a pointer of another type,
// which C++ doesn't allow.
uint64_t BitsOf(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

class JSConvert : public JSTest {};

TEST_F(JSConvert, TextToNumberFollowsTheGrammar)
{
    const double nan = NumberConvert_NotANumber();
    // A hexadecimal result stays a real while it fits a signed 32-bit integer and becomes a 64-bit
    // integer above that: 0x1F gives the real 31, but 0x80000000 is one more than 2147483647 and
    // gives VALUE_INT64.
    const struct {
        const char* text;
        // Passed as the last argument of F_JS_ToNumber; when set, even a small hexadecimal number
        // such as 0x10 comes back as VALUE_INT64.
        int wide;
        // Decides which of the next two fields counts: wideValue for VALUE_INT64, real otherwise.
        // The unused one is just 0.
        uint32_t kind;
        double real;
        int64_t wideValue;
    } cases[] = {
        {"  12  ", 0, VALUE_REAL, 12, 0},
        {"12px", 0, VALUE_REAL, nan, 0},
        {"", 0, VALUE_REAL, 0, 0},
        {"   ", 0, VALUE_REAL, 0, 0},
        {"0x1F", 0, VALUE_REAL, 31, 0},
        {"0x", 0, VALUE_REAL, nan, 0},
        {"0xG", 0, VALUE_REAL, nan, 0},
        {"0x1Fg", 0, VALUE_REAL, nan, 0}, // junk after hexadecimal digits: NaN, a real
        {"0x100000000", 0, VALUE_INT64, 0, 4294967296LL},
        {"0x10", 1, VALUE_INT64, 0, 16},
        {"0x10", 0, VALUE_REAL, 16, 0},
        {"0xFFFFFFFFFFFFFFFF", 0, VALUE_REAL, -1, 0}, // wraps to -1, which fits 32 bits
        {"0x80000000", 0, VALUE_INT64, 0, 2147483648LL},
        {"-Infinity", 0, VALUE_REAL, -INFINITY, 0},
        {"+Infinity ", 0, VALUE_REAL, INFINITY, 0},
        {"Infinityx", 0, VALUE_REAL, nan, 0},
        {"1e3", 0, VALUE_REAL, 1000, 0},
        {".5", 0, VALUE_REAL, 0.5, 0},
        {"+5", 0, VALUE_REAL, 5, 0},
        {"abc", 0, VALUE_REAL, nan, 0},
        {"1 2", 0, VALUE_REAL, nan, 0},
        {"\xE3\x80\x80", 0, VALUE_REAL, 0, 0},                        // U+3000 (Zs) alone
        {"\xC2\xA0" "12" "\xEF\xBB\xBF", 0, VALUE_REAL, 12, 0},       // U+00A0 and U+FEFF (Cf) around
        {"\xE0\xA4\x83", 0, VALUE_REAL, 0, 0},                        // U+0903 (Mc) alone
        {"\xE2\x80\xA8" "7" "\t\v\f\r\n", 0, VALUE_REAL, 7, 0},       // U+2028 and the ASCII blanks
        {"\xC2\x85" "7", 0, VALUE_REAL, nan, 0},                      // U+0085 lies below U+00A1: no blank
        {"\xC2", 0, VALUE_REAL, nan, 0},                              // half a sequence is no blank
        {"\xE4\xB8\x80", 0, VALUE_REAL, nan, 0},                      // a letter (Lo)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.wide ? " wide" : ""));
        RValue text = V_String(c.text);
        RValue out = V_Kind(VALUE_UNSET);
        // Text that is no number is not a failure: the code is still 0 and the result is NaN.
        EXPECT_EQ(F_JS_ToNumber(&out, &text, c.wide), 0);
        // Must stop the test on a mismatch, because the kind decides which member of the result
        // may be read next.
        ASSERT_EQ(RValue_Kind(&out), c.kind);
        if (c.kind == VALUE_INT64)
            EXPECT_EQ(out.v64, c.wideValue);
        else if (std::isnan(c.real))
            EXPECT_EQ(BitsOf(out.real), JS_NOT_A_NUMBER_BITS);
        else
            EXPECT_EQ(BitsOf(out.real), BitsOf(c.real)); // +0 is not -0
        RValue_Release(&text);
    }
}

TEST_F(JSConvert, ValuesOfEveryKindBecomeNumbers)
{
    RValue out = V_Kind(VALUE_UNSET);
    // Null and undefined part ways here: null becomes +0, undefined becomes NaN.
    RValue null = V_Kind(VALUE_NULL), undefined = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(F_JS_ToNumber(&out, &null, 0), 0);
    EXPECT_EQ(BitsOf(out.real), BitsOf(0.0));
    EXPECT_EQ(F_JS_ToNumber(&out, &undefined, 0), 0);
    EXPECT_EQ(BitsOf(out.real), JS_NOT_A_NUMBER_BITS);
    RValue big = V_Int64(int64_t{1} << 40), yes = V_Bool(true);
    EXPECT_EQ(F_JS_ToNumber(&out, &big, 0), 0);
    // 2 to the power of 40 is well within the 53 bits of precision of a double, so the integer
    // arrives exactly.
    EXPECT_EQ(out.real, 1099511627776.0);
    EXPECT_EQ(F_JS_ToNumber(&out, &yes, 0), 0);
    EXPECT_EQ(out.real, 1.0);

    // Kinds without a number give NaN rather than whatever the caller preset.
    int marker;
    for (uint32_t kind : {uint32_t(VALUE_ARRAY), uint32_t(VALUE_PTR), uint32_t(VALUE_VEC3), uint32_t(VALUE_VEC4),
                          uint32_t(VALUE_VEC44), uint32_t(VALUE_ACCESSOR), uint32_t(VALUE_ITERATOR)}) {
        SCOPED_TRACE(kind);
        RValue value = V_Kind(kind);
        value.ptr = kind == VALUE_ARRAY ? nullptr : &marker;
        // Reset in each round, so that a call which wrote nothing can't pass on the NaN left by
        // the round before.
        out = V_Kind(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToNumber(&out, &value, 0), 0);
        EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_REAL});
        EXPECT_EQ(BitsOf(out.real), JS_NOT_A_NUMBER_BITS);
    }
}

// An instance is an object too, but its number is the id given at construction, here 100123, found
// without any valueOf on it.
TEST_F(JSConvert, AnInstanceIsItsId)
{
    auto* instance = new CInstance(0, 0, 100123, 0, false);
    RValue value = Obj(instance);
    RValue out = V_Kind(VALUE_UNSET);
    EXPECT_EQ(F_JS_ToNumber(&out, &value, 0), 0);
    EXPECT_EQ(out.real, 100123.0);
    EXPECT_EQ(NumberConvert_ValueToNumber(&value), 100123.0);
}

void ValueOfSeven(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = V_Real(7);
}

void ToStringHello(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_InitString(&result, "hello");
}

// Gives the shared object prototype and not the object it was called on; all that matters is that
// the result is no primitive.
void ToStringOfSelf(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = V_Kind(VALUE_OBJECT); // not a primitive
    result.obj = g_JSObjectPrototype;
}

TEST_F(JSConvert, ObjectsConvertThroughValueOfAndToString)
{
    ZyObjectBase* object = Keep(JS_NewPlainObject());
    // The two methods give different answers, 7 and "hello", so the result shows which one a
    // conversion asked first.
    object->AddObject("valueOf", JS_NewBuiltinFunction(ValueOfSeven, 0, false), 6);
    object->AddObject("toString", JS_NewBuiltinFunction(ToStringHello, 0, false), 6);
    RValue value = Obj(object);
    RValue out = V_Kind(VALUE_UNSET);
    EXPECT_EQ(F_JS_ToNumber(&out, &value, 0), 0);
    EXPECT_EQ(out.real, 7.0);
    EXPECT_EQ(F_JS_ToString(&out, &value), 0);
    EXPECT_EQ(V_Text(out), "hello");
    RValue_Release(&out);

    // A Date without hint asks toString first; others valueOf.
    object->m_className = "Date";
    // The hint -1 leaves the order to the class name, which is why the name was changed to Date
    // just before.
    EXPECT_EQ(F_JS_ToPrimitive(&out, &value, -1), 0);
    EXPECT_EQ(V_Text(out), "hello");
    RValue_Release(&out);

    // Neither method giving a primitive fails with code 1; a plain object without them too.
    ZyObjectBase* stubborn = Keep(JS_NewPlainObject());
    stubborn->AddObject("toString", JS_NewBuiltinFunction(ToStringOfSelf, 0, false), 6);
    RValue stubbornValue = Obj(stubborn);
    // The failure is reported by the return code, so a caller has to check it before it reads the
    // result.
    EXPECT_EQ(F_JS_ToString(&out, &stubbornValue), 1);
    RValue bare = Obj(JS_NewPlainObject());
    EXPECT_EQ(F_JS_ToNumber(&out, &bare, 0), 1);
    // This form returns the number itself and has no code to report with, so the same failure
    // becomes NaN.
    EXPECT_EQ(BitsOf(NumberConvert_ValueToNumber(&bare)), JS_NOT_A_NUMBER_BITS);
}

TEST_F(JSConvert, IntegerConversions)
{
    // The fraction is cut towards zero and the rest wraps at 2 to the power of 32: 4294967298.7
    // becomes 4294967298, minus 4294967296 gives 2. -1.5 becomes -1, which as unsigned is
    // 4294967295.
    const struct {
        double x;
        double int32;
        double uint32;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0},
        {4294967295.0, -1, 4294967295.0},
        {-1.5, -1, 4294967295.0},
        {-1, -1, 4294967295.0},
        {NAN, 0, 0},
        {INFINITY, 0, 0},
        {-INFINITY, 0, 0},
        {1e19, 0, 0},                     // from 2^63 the magnitude has no 64-bit integer: 0
        {-9223372036854775808.0, 0, 0},
        {4294967298.7, 2, 2},
        {-0.0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        RValue value = V_Real(c.x);
        RValue out = V_Kind(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToInt32(&out, &value), 0);
        // The result is an integer in value only; its kind is still real.
        EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_REAL});
        // Comparing bits makes sure that -0.0 comes out as +0, which == couldn't tell.
        EXPECT_EQ(BitsOf(out.real), BitsOf(c.int32));
        EXPECT_EQ(F_JS_ToUint32(&out, &value), 0);
        EXPECT_EQ(BitsOf(out.real), BitsOf(c.uint32));
    }
    // Text is first read as a number; 0x7fffffff is the largest signed 32-bit value and so comes
    // through without wrapping.
    RValue text = V_String("0x7fffffff");
    RValue out = V_Kind(VALUE_UNSET);
    EXPECT_EQ(F_JS_ToInt32(&out, &text), 0);
    EXPECT_EQ(out.real, 2147483647.0);
    RValue_Release(&text);
}

TEST_F(JSConvert, NumbersAsText)
{
    // The rows sit on both sides of the switch to exponents: 1e20 is written out and 1e21 is not,
    // 0.000001 is written out and 1e-7 is not. The sign of -0.0 is dropped. The last two rows are
    // the smallest and the largest positive double.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {-0.0, "0"},
        {0.0, "0"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {1.23e22, "12300000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {123.456, "123.456"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RValue value = V_Real(c.x);
        RValue out = V_Kind(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToString(&out, &value), 0);
        EXPECT_EQ(V_Text(out), c.text);
        RValue_Release(&out);
    }
}

TEST_F(JSConvert, OtherKindsAsText)
{
    // Kinds without a text form of their own, such as arrays and pointers, give a fixed
    // placeholder and code 0, where other conversions raise an error for an array.
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {V_Int32(-7), "-7"},
        {V_Int64(int64_t{1} << 40), "1099511627776"},
        {V_Bool(true), "true"},
        {V_Bool(false), "false"},
        {V_Kind(VALUE_NULL), "null"},
        {V_Kind(VALUE_UNDEFINED), "undefined"},
        {V_Kind(VALUE_ARRAY), "[[unknown]]"},
        {V_Kind(VALUE_PTR), "[[unknown]]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RValue out = V_Kind(VALUE_UNSET);
        EXPECT_EQ(F_JS_ToString(&out, &c.value), 0);
        EXPECT_EQ(V_Text(out), c.text);
        RValue_Release(&out);
    }
    RValue text = V_String("same");
    RValue out = V_Kind(VALUE_UNSET);
    EXPECT_EQ(F_JS_ToString(&out, &text), 0);
    EXPECT_EQ(out.str, text.str); // the same record, one more reference
    EXPECT_EQ(text.str->count, 2);
    // Two values share the record, so it takes two releases; after this one the original text
    // still holds its own reference.
    RValue_Release(&out);
    RValue_Release(&text);
}

TEST_F(JSConvert, PrimitivesObjectsAndTheCallableTest)
{
    RValue array = V_Kind(VALUE_ARRAY);
    RValue out = V_Kind(VALUE_UNSET);
    // The number in brackets is the kind of the value, 2 for an array.
    EXPECT_EQ(Raised([&] { F_JS_ToPrimitive(&out, &array, -1); }), "unhandled type for F_JS_ToPrimitive (2)");
    RValue number = V_Real(2.5);
    // A primitive comes back unchanged: the string hint doesn't turn 2.5 into text.
    EXPECT_EQ(F_JS_ToPrimitive(&out, &number, VALUE_STRING), 0);
    EXPECT_EQ(out.real, 2.5);

    RValue null = V_Kind(VALUE_NULL), undefined = V_Kind(VALUE_UNDEFINED);
    int code = 0;
    // Null has no object form; the call reports that by code 1 and raises nothing itself, unlike
    // the vector further down, which does raise an error.
    EXPECT_EQ(Raised([&] { code = F_JS_ToObject(&out, &null); }), "<none>");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(F_JS_ToObject(&out, &undefined), 1);

    // Planted here so that the identity check below can tell where the wrapper gets its prototype.
    g_JSNumberPrototype = JS_NewPlainObject();
    RValue five = V_Int32(5);
    ASSERT_EQ(F_JS_ToObject(&out, &five), 0);
    ASSERT_EQ(RValue_Kind(&out), uint32_t{VALUE_OBJECT});
    EXPECT_STREQ(out.obj->m_className, "Number");
    EXPECT_EQ(out.obj->m_prototype, g_JSNumberPrototype);
    RValue* primitive = Cell(out.obj, "[[PrimitiveValue]]");
    ASSERT_NE(primitive, nullptr);
    EXPECT_EQ(RValue_Kind(primitive), uint32_t{VALUE_REAL});
    // The 32-bit 5 is stored in the wrapper as a real, while the bool below keeps its own kind.
    EXPECT_EQ(primitive->real, 5.0);
    EXPECT_EQ(primitive->flags, 0u);
    RValue yes = V_Bool(true);
    ASSERT_EQ(F_JS_ToObject(&out, &yes), 0);
    EXPECT_STREQ(out.obj->m_className, "Boolean");
    EXPECT_EQ(RValue_Kind(Cell(out.obj, "[[PrimitiveValue]]")), uint32_t{VALUE_BOOL});
    // A bool is wrapped by the Boolean constructor's construct step, holder of "constructor" and all.
    ZyObjectBase* holder = Object_ReservedObject(out.obj, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(Cell(holder, "constructor"), nullptr);
    EXPECT_EQ(Cell(holder, "constructor")->obj, out.obj);
    RValue vector = V_Kind(VALUE_VEC3);
    EXPECT_EQ(Raised([&] { F_JS_ToObject(&out, &vector); }), "unhandled type (4) for F_JS_ToObject");

    RValue unset = V_Kind(VALUE_UNSET);
    // An unset value is quietly not callable, whereas an array on the next line raises an error.
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(JS_IsCallable(&unset)); }), "<none>");
    EXPECT_EQ(Raised([&] { JS_IsCallable(&array); }), "unhandled type for JS_IsCallable 2");
    RValue function = Obj(JS_NewBuiltinFunction(ValueOfSeven, 0, false));
    EXPECT_TRUE(JS_IsCallable(&function));
    EXPECT_FALSE(JS_IsCallable(&number));

    // An object counts as true whatever it holds; null, NaN and the empty text count as false.
    EXPECT_TRUE(JS_ToBoolean(&function));
    EXPECT_FALSE(JS_ToBoolean(&null));
    RValue notANumber = V_Real(NAN), empty = V_String("");
    EXPECT_FALSE(JS_ToBoolean(&notANumber));
    EXPECT_FALSE(JS_ToBoolean(&empty));
    RValue_Release(&empty);
    EXPECT_EQ(Raised([&] { JS_ToBoolean(&array); }), "unhandled type (2) for JS_ToBoolean");
    // NaN counts as non-finite along with the infinities, while 1e308 still lies below the largest
    // double.
    EXPECT_TRUE(JS_IsNonFinite(NAN));
    EXPECT_TRUE(JS_IsNonFinite(-INFINITY));
    EXPECT_FALSE(JS_IsNonFinite(1e308));
}

TEST_F(JSConvert, TypeErrorsFollowTheOption)
{
    // Option clear: the message raised as it is, never read as a format.
    EXPECT_EQ(Raised([] { JS_ThrowTypeError("bad %d %s"); }), "bad %d %s");
    // Option set: a TypeError object is thrown; with no try anywhere it ends as the runtime error.
    ScriptObjectsOn();
    EXPECT_EQ(Raised([] { JS_ThrowTypeError("bad"); }), "Unable to find a handler for exception TypeError: bad\n\n");
    // The thrown object can still be read after the runtime error was raised, so its prototype
    // shows that it was a real TypeError.
    ASSERT_EQ(RValue_Kind(&JS_ExceptionValue), uint32_t{VALUE_OBJECT});
    EXPECT_EQ(JS_ExceptionValue.obj->m_prototype, g_JSTypeErrorPrototype);
    EXPECT_TRUE(JS_ExceptionActive);
    // The reference error is an object whatever the option.
    GameData_ScriptObjects = false;
    // The option was switched off just before, yet the text still has the form of an unhandled
    // exception, which JS_ThrowTypeError loses in that state.
    EXPECT_EQ(Raised([] { JS_ThrowReferenceError("gone"); }),
              "Unable to find a handler for exception ReferenceError: gone\n\n");
}

} // namespace
