// Comparisons, the default value of objects, the Boolean and Number wrappers and the UTF-8 walk.
#include "object/js_compare.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/string_record.h"
#include "object/js_get_put.h"
#include "object/js_call.h"
#include "object/js_default_value.h"
#include "object/js_utf8.h"
#include "object/js_wrapper.h"
#include "js_fixture.h"

namespace {

// Each native method below appends one character when it runs, so this string shows which methods
// were called and in what order; a check that starts from a used log has to clear it first.
std::string g_log;

void ValueTwo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_log += "2";
    result = V_Real(2);
}
void ValueThree(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_log += "3";
    result = V_Real(3);
}
void ValueFive(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_log += "5";
    result = V_Real(5);
}
void TextSeven(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_log += "s";
    result = V_String("7");
}
// Answers with the object it was called on, which is no primitive, so a conversion that asks it
// has to go on to the next method.
void GivesSelf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    g_log += "o";
    result.obj = reinterpret_cast<ZyObjectBase*>(self);
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}
// Stands for a method whose throw found a handler outside the call.
void ThrowsToHandler(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_log += "t";
    // The result is left unwritten; the flag alone tells the caller that the call ended in a
    // throw, and the conversions below answer it with code 2 instead of 1.
    JS_HandlerFound = true;
}

// A getter whose value is a function giving 2.
void GetsValueTwo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result.obj = Keep(JS_NewBuiltinFunction(ValueTwo, 0, false));
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// Fixture whose helpers turn a return code and a result value into one short text, so that the
// case tables can hold plain expected strings.
class JSCompare : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        // The log is a global that outlives a test, so characters left by an earlier one would
        // stand in front of the next test's.
        g_log.clear();
    }

    // Builds a plain object with the given native functions as its methods. The order in the list
    // has no bearing on the order of the calls: a Date listed here with valueOf first is still
    // asked for toString first when there is no hint.
    static ZyObjectBase* WithMethods(std::initializer_list<std::pair<const char*, ZyBuiltinFunction>> methods)
    {
        ZyObjectBase* object = Keep(JS_NewPlainObject());
        for (auto& [name, native] : methods)
            object->AddObject(name, Keep(JS_NewBuiltinFunction(native, 0, false)), 6);
        return object;
    }

    // "true", "false", "undefined" or the code when it is not 0.
    static std::string Less(const RValue& x, const RValue& y, bool leftFirst = true)
    {
        // The preset kind is neither undefined nor real, so a comparison that returned 0 without
        // writing its answer would fail the kind check below.
        RValue result = V_Kind(VALUE_UNSET);
        int code = JS_RelationalCompare(&result, &x, &y, leftFirst);
        if (code != 0)
            return "code " + std::to_string(code);
        if (RValue_Kind(&result) == VALUE_UNDEFINED)
            return "undefined";
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and can't
        // stand in a function that returns a string.
        EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_REAL});
        return result.real == 1.0 ? "true" : "false";
    }

    static std::string Loose(const RValue& x, const RValue& y)
    {
        // -1 is neither answer, so a call that returns 0 but writes nothing shows up as "unset"
        // instead of passing for false.
        RValue result = V_Real(-1);
        int code = JS_AbstractEquals(&result, &x, &y);
        if (code != 0)
            return "code " + std::to_string(code);
        return result.real == 1.0 ? "true" : result.real == 0.0 ? "false" : "unset";
    }

    // The message of the TypeError a conversion threw while no handler waits.
    template <typename F>
    static std::string ThrownText(F f)
    {
        // Cuts the message out of the raised text: "Unable to find a handler for exception
        // TypeError: bad" followed by line ends gives "bad". It needs the script-object option on,
        // since with it off the message is raised without the prefix.
        std::string raised = Raised(f);
        const std::string prefix = "Unable to find a handler for exception TypeError: ";
        // rfind at position 0 is a starts-with test. Text without the prefix comes back whole, so
        // a failed check shows what was really raised; without a line end, the oversized count
        // makes substr run to the end.
        return raised.rfind(prefix, 0) == 0 ? raised.substr(prefix.size(), raised.find('\n') - prefix.size())
                                            : raised;
    }
};

TEST_F(JSCompare, DefaultValueTriesTheMethodsInTheHintsOrder)
{
    // With a number hint valueOf runs first and logs "o"; its object is rejected, and toString
    // then logs "s" and supplies the answer.
    ZyObjectBase* object = WithMethods({{"valueOf", GivesSelf}, {"toString", TextSeven}});
    RValue out = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(JS_Object_DefaultValue(object, &out, VALUE_REAL), 0);
    // The hint picks only the order of the methods: the text "7" stays a text although a number
    // was asked for.
    EXPECT_EQ(Text(out), "7");
    EXPECT_EQ(g_log, "os");
    RValue_Release(&out);

    // Without a hint a Date asks toString first, anything else valueOf.
    ZyObjectBase* date = WithMethods({{"valueOf", ValueTwo}, {"toString", TextSeven}});
    // A hint of -1 means none was given. An explicit hint outranks the class name: a Date asked
    // for VALUE_INT64 starts with valueOf and logs "2", and an Object asked for VALUE_STRING
    // starts with toString and logs "s".
    for (auto [className, hint, expected] : {std::tuple{"Date", -1, "s"}, std::tuple{"Object", -1, "2"},
                                             std::tuple{"Date", int(VALUE_INT64), "2"},
                                             std::tuple{"Object", int(VALUE_STRING), "s"}}) {
        g_log.clear();
        // One object plays both classes, so a difference between the rows with hint -1 can come
        // only from this name.
        date->m_className = className;
        EXPECT_EQ(JS_Object_DefaultValue(date, &out, hint), 0);
        RValue_Release(&out);
        EXPECT_EQ(g_log, expected) << className << " " << hint;
    }

    // Neither method anywhere (no prototype): code 1.
    EXPECT_EQ(JS_Object_DefaultValue(Keep(JS_NewPlainObject()), &out, VALUE_REAL), 1);
    // Both give objects: code 1 too.
    EXPECT_EQ(JS_Object_DefaultValue(WithMethods({{"valueOf", GivesSelf}, {"toString", GivesSelf}}), &out, -1), 1);
    // A method behind a getter is the getter's value.
    ZyObjectBase* got = WithMethods({{"toString", TextSeven}});
    got->AddObject("valueOf", Keep(JS_NewBuiltinAccessor(GetsValueTwo, nullptr)), 6);
    g_log.clear();
    EXPECT_EQ(JS_Object_DefaultValue(got, &out, VALUE_REAL), 0);
    EXPECT_EQ(RValue_Kind(&out), uint32_t{VALUE_REAL});
    EXPECT_EQ(out.real, 2.0);
    // The getter itself logs nothing, so the "2" proves that the function it returned was called,
    // and not merely handed back.
    EXPECT_EQ(g_log, "2");
    // A throwing valueOf ends it at once.
    g_log.clear();
    EXPECT_EQ(JS_Object_DefaultValue(WithMethods({{"valueOf", ThrowsToHandler}, {"toString", TextSeven}}), &out,
                                     VALUE_REAL),
              2);
    // No "s" follows, so toString was not tried after the throw.
    EXPECT_EQ(g_log, "t");
}

TEST_F(JSCompare, DefaultValueSaysWhenAMethodHoldsAnUncallableKind)
{
    ZyObjectBase* object = WithMethods({{"toString", TextSeven}});
    // The 2 at the end of the expected message is the kind number of this array.
    RValue array = V_Kind(VALUE_ARRAY);
    array.arr = nullptr;
    object->AddValue("valueOf", &array, 6);
    RValue out = V_Kind(VALUE_UNDEFINED);
    EXPECT_EQ(Raised([&] { JS_Object_DefaultValue(object, &out, VALUE_REAL); }), "unhandled type for JS_IsCallable 2");
    // With errors caught, the same call carries on after reporting: valueOf counts as not callable
    // and toString supplies "7".
    CatchingScope catching;
    EXPECT_EQ(JS_Object_DefaultValue(object, &out, VALUE_REAL), 0);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(Text(out), "7");
    RValue_Release(&out);

    // A primitive or a non-function object under the name is skipped quietly.
    g_ErrorFlag = false;
    ZyObjectBase* plain = WithMethods({{"toString", TextSeven}});
    // Errors are still being caught here, so a complaint about the number 3 would set the flag,
    // which was cleared just before, and fail the last check.
    plain->AddReal("valueOf", 3, 6);
    EXPECT_EQ(JS_Object_DefaultValue(plain, &out, VALUE_REAL), 0);
    RValue_Release(&out);
    EXPECT_FALSE(g_ErrorFlag);
}

TEST_F(JSCompare, BooleanAndNumberConstructHoldTheirPrimitive)
{
    ScriptObjectsOn();
    // Fresh objects are planted as the two prototypes, so the identity checks below show that each
    // wrapper takes its prototype from these globals.
    g_JSBooleanPrototype = Keep(JS_NewPlainObject());
    g_JSNumberPrototype = Keep(JS_NewPlainObject());
    struct Case {
        std::vector<const char*> argument; // none, or one text
        bool held;
    };
    // Text converts to a bool by its length and not by its numeric value: "0" is true, "" is
    // false, and a missing argument is false as well.
    for (Case c : {Case{{""}, false}, Case{{"0"}, true}, Case{{}, false}}) {
        RValue arg = V_String(c.argument.empty() ? "" : c.argument[0]);
        RValue out = V_Kind(VALUE_UNDEFINED);
        // The argument pointer is passed even when the count is 0, so the count alone says that
        // there is no argument.
        EXPECT_EQ(JS_Boolean_Construct(nullptr, &out, nullptr, int(c.argument.size()), &arg), 0);
        RValue_Release(&arg);
        ASSERT_EQ(RValue_Kind(&out), uint32_t{VALUE_OBJECT});
        ZyObjectBase* b = out.obj;
        EXPECT_STREQ(b->m_className, "Boolean");
        EXPECT_EQ(b->m_prototype, g_JSBooleanPrototype);
        RValue* value = Cell(b, "[[PrimitiveValue]]");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(RValue_Kind(value), uint32_t{VALUE_BOOL});
        EXPECT_EQ(value->real, c.held ? 1.0 : 0.0) << (c.argument.empty() ? "none" : c.argument[0]);
        EXPECT_EQ(value->flags, 0u);
        // The wrapper owns a second object in a reserved cell. Its "constructor" points back at
        // the wrapper itself, with flags 6, where the primitive value has flags 0.
        ZyObjectBase* holder = Object_ReservedObject(b, PROPERTY_CELL_INSTANCE_PROTOTYPE);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->m_prototype, g_JSObjectPrototype);
        EXPECT_EQ(Cell(holder, "constructor")->obj, b);
        EXPECT_EQ(Cell(holder, "constructor")->flags, 6u);
    }
    // No argument gives 0, and text goes through the number grammar, so the blanks around 0x10 are
    // dropped and the digits are read as hexadecimal 16.
    for (auto [argc, text, held] : {std::tuple{0, "", 0.0}, std::tuple{1, "12", 12.0}, std::tuple{1, " 0x10 ", 16.0}}) {
        RValue arg = V_String(text);
        RValue out = V_Kind(VALUE_UNDEFINED);
        EXPECT_EQ(JS_Number_Construct(nullptr, &out, nullptr, argc, &arg), 0);
        RValue_Release(&arg);
        ZyObjectBase* n = out.obj;
        EXPECT_STREQ(n->m_className, "Number");
        EXPECT_EQ(n->m_prototype, g_JSNumberPrototype);
        RValue* value = Cell(n, "[[PrimitiveValue]]");
        EXPECT_EQ(RValue_Kind(value), uint32_t{VALUE_REAL});
        EXPECT_EQ(value->real, held) << text;
        EXPECT_EQ(value->flags, 0u);
    }
}

TEST_F(JSCompare, RelationalComparison)
{
    RValue abc = V_String("abc"), abd = V_String("abd"), ab = V_String("ab");
    // U+1F600 and U+FFFF tell code point order from UTF-16 order: by code point the first is
    // greater, while its leading surrogate 0xD83D would sort below 0xFFFF.
    RValue smile = V_String("\xF0\x9F\x98\x80"), bmpTop = V_String("\xEF\xBF\xBF");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ZyObjectBase* two = WithMethods({{"valueOf", ValueTwo}});
    // Two texts compare as text, any other pair here as numbers: "10" < 9 is 10 < 9 and false,
    // though as text "10" would sort before "9". "abc" becomes NaN, which makes the answer
    // undefined and not false.
    struct Case {
        RValue x, y;
        const char* expected;
    } cases[] = {
        {abc, abd, "true"},         {ab, abc, "true"},
        {abc, ab, "false"},         {abc, abc, "false"},
        {smile, bmpTop, "false"},   {bmpTop, smile, "true"},
        {V_Real(1), V_Real(nan), "undefined"}, {V_Real(nan), V_Real(1), "undefined"},
        {V_Real(-inf), V_Real(1), "true"},     {V_Real(1), V_Real(inf), "true"},
        {V_Real(inf), V_Real(inf), "false"},   {V_Real(-inf), V_Real(-inf), "false"},
        {V_Real(0.0), V_Real(-0.0), "false"},  {V_Real(-0.0), V_Real(0.0), "false"},
        {Obj(two), V_Real(3), "true"},         {V_Real(3), Obj(two), "false"},
        {V_Int32(2), V_Int64(3), "true"},      {abc, V_Real(1), "undefined"},
        {V_String("10"), V_Real(9), "false"},  {V_Bool(true), V_Real(2), "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Less(c.x, c.y), c.expected) << Text(c.x) << " < " << Text(c.y);
    // Each text is released once, not once for each row that uses it.
    for (RValue* v : {&abc, &abd, &ab, &smile, &bmpTop})
        RValue_Release(v);
}

TEST_F(JSCompare, RelationalComparisonConvertsInTheOrderAsked)
{
    ScriptObjectsOn();
    RValue two = Obj(WithMethods({{"valueOf", ValueTwo}}));
    RValue three = Obj(WithMethods({{"valueOf", ValueThree}}));
    // The last argument changes only which side is converted first. The question stays 2 < 3 and
    // the answer true both times, while the log turns from "23" to "32".
    EXPECT_EQ(Less(two, three, true), "true");
    EXPECT_EQ(g_log, "23");
    g_log.clear();
    EXPECT_EQ(Less(two, three, false), "true");
    EXPECT_EQ(g_log, "32");

    // Whichever side fails, the text names the left one; a throw returns 2 before the other runs.
    RValue none = Obj(Keep(JS_NewPlainObject()));
    // The object without methods is on the right in both rounds, yet the expected text speaks of
    // the left argument.
    for (bool leftFirst : {true, false}) {
        EXPECT_EQ(ThrownText([&] { Less(two, none, leftFirst); }),
                  "Comparison failed to convert left argument to primitive value.");
    }
    RValue throws = Obj(WithMethods({{"valueOf", ThrowsToHandler}}));
    g_log.clear();
    EXPECT_EQ(Less(throws, two, true), "code 2");
    EXPECT_EQ(g_log, "t");
    // Clears the mark of the first throw, so the next comparison starts without it and its code 2
    // comes from its own call.
    JS_HandlerFound = false;
    g_log.clear();
    EXPECT_EQ(Less(throws, two, false), "code 2");
    // Here the right side is converted first, so its "2" is logged before the left side throws.
    EXPECT_EQ(g_log, "2t");
}

TEST_F(JSCompare, StringsWithBrokenSequencesStayWithinTheirBytes)
{
    // A lead byte claiming more bytes than remain, a following byte as a lead, a lead from 0xF8.
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"a\xF0", "a\xF1", "false"},  // both cut short: U+FFFD each, then equal to the end
        {"a\xF0", "a\xF0\x9F", "true"},
        {"\x80", "\xC3\xA9", "false"}, // U+FFFD against U+00E9
        {"\xF8z", "\xFFy", "false"},
        {"\xE2\x82", "\xE2\x82\xAC", "true"},
        {"\xC3\xA9", "\xE2\x82\xAC", "true"}, // U+00E9 < U+20AC
    };
    for (const Case& c : cases) {
        RValue a = V_String(c.a), b = V_String(c.b);
        EXPECT_EQ(Less(a, b), c.expected) << c.a << " < " << c.b;
        RValue_Release(&a);
        RValue_Release(&b);
    }
}

TEST_F(JSCompare, ACodePointZeroBeforeAnyDifferenceIsAnError)
{
    // Builds a string value from a byte count, because a plain C string can't carry a zero in its
    // middle.
    auto bytes = [](const char* text, size_t n) {
        RefString* record = RefString_CreateInline(n);
        std::memcpy(record->text, text, n);
        RValue v;
        v.str = record;
        v.flags = 0;
        v.kind = VALUE_STRING;
        return v;
    };
    RValue a = bytes("a\0b", 3), b = bytes("a\0c", 3);
    // The walk passes the equal "a" and meets code point 0 on both sides before it gets to "b"
    // against "c".
    EXPECT_EQ(Raised([&] { Less(a, b); }), "I don't think we should get here...");
    {
        CatchingScope catching;
        EXPECT_EQ(Less(b, a), "true"); // the error's answer, whatever the order
        EXPECT_TRUE(g_ErrorFlag);
    }
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(JSCompare, Utf8WalkDecodesAndReplaces)
{
    // Worked decoding: E2 82 AC gives 2 << 12, 2 << 6 and 0x2C, together 0x20AC. C3 41 gives 3 <<
    // 6 plus the low six bits of 0x41, which are 1, so 0xC1.
    struct Case {
        std::string text;
        std::vector<uint32_t> points;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0x41, 0xE9, 0x20AC, 0x1F600}},
        {"\xF0\x9F\x98", {0xFFFD, 0xFFFD, 0xFFFD}}, // cut short: one byte at a time
        {"\x80\xBFz", {0xFFFD, 0xFFFD, 'z'}},
        {"\xF8\xFF", {0xFFFD, 0xFFFD}},
        {"\xC3", {0xFFFD}},
        {"\xC3\x41", {0xC1}}, // following bytes are not checked: their low six bits join
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> seen;
        size_t at = 0;
        // The loop ends only because each call moves the position on by at least one byte, also on
        // broken input; the check after it shows that the last call didn't step past the end.
        while (at < c.text.size())
            seen.push_back(JS_Utf8_Next(c.text.data(), c.text.size(), &at));
        EXPECT_EQ(at, c.text.size());
        EXPECT_EQ(seen, c.points) << c.text;
    }
}

TEST_F(JSCompare, LooseEquality)
{
    RValue one = V_String("1"), five = V_String("5"), abc = V_String("abc"), abc2 = V_String("abc");
    ZyObjectBase* fiver = WithMethods({{"valueOf", ValueFive}});
    ZyObjectBase* a = Keep(JS_NewPlainObject());
    ZyObjectBase* b = Keep(JS_NewPlainObject());
    // Both objects get the same property with the same value, so their inequality below shows that
    // objects compare by identity and not by content.
    a->AddReal("x", 1, 7);
    b->AddReal("x", 1, 7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Null equals undefined but is not turned into 0, so null == 0 is false. Bools, texts and
    // objects do convert: true == "1" compares 1 with 1, and the object giving 5 equals both 5 and
    // "5".
    struct Case {
        RValue x, y;
        const char* expected;
    } cases[] = {
        {V_Kind(VALUE_NULL), V_Kind(VALUE_UNDEFINED), "true"},
        {V_Kind(VALUE_UNDEFINED), V_Kind(VALUE_NULL), "true"},
        {V_Kind(VALUE_NULL), V_Real(0), "false"},
        {one, V_Real(1), "true"},
        {V_Real(1), one, "true"},
        {V_Bool(true), V_Real(1), "true"},
        {V_Bool(true), one, "true"},
        {V_Real(1), V_Bool(true), "true"},
        {V_Bool(false), V_Kind(VALUE_UNDEFINED), "false"},
        {Obj(fiver), V_Real(5), "true"},
        {Obj(fiver), five, "true"},
        {five, Obj(fiver), "true"},
        {Obj(a), Obj(b), "false"},
        {Obj(a), Obj(a), "true"},
        {V_Int32(3), V_Real(3.0), "true"},
        {V_Int64(3), V_Int32(3), "true"},
        {V_Int32(3), V_Int32(3), "true"},
        {V_Real(nan), V_Real(nan), "false"},
        {V_Real(0.0), V_Real(-0.0), "true"},
        {abc, abc2, "true"},
        {abc, one, "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Loose(c.x, c.y), c.expected) << Text(c.x) << " == " << Text(c.y);
    for (RValue* v : {&one, &five, &abc, &abc2})
        RValue_Release(v);
}

TEST_F(JSCompare, LooseEqualityNamesTheFailedStep)
{
    ScriptObjectsOn();
    // With neither method the conversion fails with code 1, which the comparison turns into a
    // TypeError naming the side that failed.
    RValue none = Obj(Keep(JS_NewPlainObject()));
    RValue text = V_String("x");
    // An object whose valueOf gives an object that no number conversion takes.
    RValue self = Obj(WithMethods({{"valueOf", GivesSelf}}));
    EXPECT_EQ(ThrownText([&] { Loose(V_Real(1), none); }), "Failed to convert right-hand-side of == to a primitive.");
    EXPECT_EQ(ThrownText([&] { Loose(none, text); }), "Failed to convert left-hand-side of == to a primitive.");
    EXPECT_EQ(ThrownText([&] { Loose(self, V_Real(1)); }), "Failed to convert left-hand-side of == to a primitive.");
    RValue throws = Obj(WithMethods({{"valueOf", ThrowsToHandler}}));
    // A throw that already found its handler comes back as code 2, with no second TypeError on
    // top.
    EXPECT_EQ(Loose(V_Real(1), throws), "code 2");
    RValue_Release(&text);
}

TEST_F(JSCompare, StrictEquality)
{
    RValue three = V_String("3"), threeAgain = V_String("3");
    ZyObjectBase* a = Keep(JS_NewPlainObject());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bools and the number kinds compare by value, so true matches 1 and a 64-bit 3 matches a
    // 32-bit 3. Text is not converted, so "3" and 3 differ, and null no longer matches undefined
    // as it does in the loose comparison.
    struct Case {
        RValue x, y;
        bool expected;
    } cases[] = {
        {V_Real(0.0), V_Real(-0.0), true},   {V_Real(nan), V_Real(nan), false},
        {V_Real(3), V_Int32(3), true},       {V_Int32(3), V_Real(3), true},
        {V_Int64(3), V_Int32(3), true},      {three, V_Real(3), false},
        {V_Real(3), three, false},           {three, threeAgain, true},
        {V_Bool(true), V_Real(1), true},     {V_Real(1), V_Bool(true), true},
        {V_Bool(true), V_Bool(false), false},
        {V_Kind(VALUE_NULL), V_Kind(VALUE_UNDEFINED), false},
        {V_Kind(VALUE_NULL), V_Kind(VALUE_NULL), true},
        {Obj(a), Obj(a), true},              {Obj(a), Obj(Keep(JS_NewPlainObject())), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JS_StrictEquals(&c.x, &c.y), c.expected) << Text(c.x) << " === " << Text(c.y);
    RValue_Release(&three);
    RValue_Release(&threeAgain);
}

} // namespace
