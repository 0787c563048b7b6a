// Error objects and kinds, Boolean and Number called as functions, and the methods of their prototypes.
#include "object/js_number.h"

#include <cmath>
#include <cstring>

#include "object/js_error.h"
#include "object/js_language_entries.h"
#include "js_fixture.h"

namespace {

// Calls the natives of Error, Number and Boolean straight from C++ and compares their results as
// text. NumberObject supplies a receiver, Call runs a method and returns its text or "raised: "
// with the error, and Thrown builds the full report expected for an uncaught script error. Tests
// that look at prototypes must switch script objects on first; without that, errors are made with
// no prototype.
class JSErrorNumber : public JSTest {
public:
    // A Number object holding x, as the Number constructor makes it.
    static CInstance* NumberObject(double x)
    {
        // Keep holds the object for the test, as nothing else refers to it. The cast is needed
        // because natives take their receiver as a CInstance pointer.
        return reinterpret_cast<CInstance*>(Keep(JS_NewNumberObject(x)));
    }

    using Method = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

    // The method's text result, or what it raised.
    static std::string Call(Method method, CInstance* self, std::initializer_list<RValue> arguments)
    {
        // Room for four arguments at most; the list is copied without a check, so a longer call
        // needs a larger array. The arguments are not released here, which suits the numbers and
        // undefined passed by these tests.
        RValue args[4];
        int argc = 0;
        for (const RValue& a : arguments)
            args[argc++] = a;
        RValue result = V_Kind(VALUE_UNDEFINED);
        std::string raised = Raised([&] { method(result, self, nullptr, argc, args); });
        std::string text = raised != "<none>" ? "raised: " + raised : Text(result);
        // Released after its text was taken, so text results do not leak.
        RValue_Release(&result);
        return text;
    }

    // The second line break closes an empty line: the error's callstack text is empty there, where
    // a value without a callstack shows "NO CALLSTACK".
    static std::string Thrown(const char* message)
    {
        return std::string("raised: Unable to find a handler for exception ") + message + "\n\n";
    }
};

TEST_F(JSErrorNumber, ErrorObjects)
{
    // Needed for the prototype checks below, since errors made without the option have a null
    // prototype.
    ScriptObjectsOn();
    RValue boom = V_String("boom");
    RValue error = V_Kind(VALUE_UNDEFINED);
    F_JS_Error(error, nullptr, nullptr, 1, &boom);
    // The message must outlive this release: the checks below still read "boom" from the error.
    RValue_Release(&boom);
    ASSERT_EQ(RValue_Kind(&error), uint32_t{VALUE_OBJECT});
    ZyObjectBase* object = error.obj;
    EXPECT_STREQ(object->m_className, "Error");
    EXPECT_EQ(object->m_prototype, g_JSErrorPrototype);
    EXPECT_EQ(Member(object, "message"), "boom");
    EXPECT_EQ(Member(object, "name"), "Error");
    EXPECT_EQ(Member(object, "callstack"), "");
    for (const char* name : {"message", "name", "callstack"})
        EXPECT_EQ(Cell(object, name)->flags, 0u) << name;
    ZyObjectBase* holder = Object_ReservedObject(object, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    // The error owns a second object under a reserved cell, whose "constructor" points back at the
    // error. It must exist before the next line reads from it.
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(Cell(holder, "constructor")->obj, object);

    EXPECT_EQ(Call(F_JS_Error_toString, reinterpret_cast<CInstance*>(object), {}), "Error: boom");
    RValue empty = V_String("");
    // With an empty name the colon is dropped as well, giving "boom" and not ": boom"; with both
    // parts empty the text is empty.
    RValue_Assign(Cell(object, "name"), &empty);
    EXPECT_EQ(Call(F_JS_Error_toString, reinterpret_cast<CInstance*>(object), {}), "boom");
    RValue_Assign(Cell(object, "message"), &empty);
    RValue_Release(&empty);
    EXPECT_EQ(Call(F_JS_Error_toString, reinterpret_cast<CInstance*>(object), {}), "");

    // The prototype itself is no error.
    EXPECT_STREQ(g_JSErrorPrototype->m_className, "[[Error]]");
    EXPECT_EQ(Call(F_JS_Error_toString, reinterpret_cast<CInstance*>(g_JSErrorPrototype), {}),
              Thrown("TypeError: NoMessage"));

    // Every kind inherits from Error's prototype and names itself; without arguments the message is empty.
    RValue kind = V_Kind(VALUE_UNDEFINED);
    F_JS_RangeError(kind, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(kind.obj->m_prototype, g_JSRangeErrorPrototype);
    EXPECT_EQ(g_JSRangeErrorPrototype->m_prototype, g_JSErrorPrototype);
    EXPECT_EQ(Call(F_JS_Error_toString, reinterpret_cast<CInstance*>(kind.obj), {}), "RangeError");
    // On the prototype the name has flags 6; on an error made from it the name has flags 0.
    EXPECT_EQ(Cell(g_JSTypeErrorPrototype, "name")->flags, 6u);
}

TEST_F(JSErrorNumber, NewOfAnErrorKindMakesAnErrorOfThatKind)
{
    ScriptObjectsOn();
    // The table stores addresses of the global prototype pointers, so each check reads the value
    // the global holds after the kind was defined, not the one it had when the table was built.
    const struct {
        const char* name;
        Method native;
        ZyObjectBase** prototype;
    } kinds[] = {
        {"Error", F_JS_Error, &g_JSErrorPrototype},
        {"EvalError", F_JS_EvalError, &g_JSEvalErrorPrototype},
        {"RangeError", F_JS_RangeError, &g_JSRangeErrorPrototype},
        {"ReferenceError", F_JS_ReferenceError, &g_JSReferenceErrorPrototype},
        {"SyntaxError", F_JS_SyntaxError, &g_JSSyntaxErrorPrototype},
        {"TypeError", F_JS_TypeError, &g_JSTypeErrorPrototype},
        {"URIError", F_JS_URIError, &g_JSURIErrorPrototype},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // Error comes first in the table because the other kinds take its prototype as their
        // parent; Error itself inherits from Object's prototype.
        ZyObjectBase* parent = std::strcmp(k.name, "Error") == 0 ? g_JSObjectPrototype : g_JSErrorPrototype;
        ZyObjectBase* constructor = Keep(JS_DefineErrorKind(k.name, k.native, k.prototype, parent));
        // The first argument is the constructor, and the rest are passed on to it as its own
        // arguments.
        RValue args[2] = {Obj(constructor), V_String("boom")};
        RValue made = V_Kind(VALUE_UNDEFINED);
        F_JS_New(made, nullptr, nullptr, 2, args);
        // The string alone needs releasing, as the constructor in args[0] is held by Keep.
        RValue_Release(&args[1]);
        ASSERT_EQ(RValue_Kind(&made), uint32_t{VALUE_OBJECT});
        Keep(made);
        // All kinds share the class name "Error"; what tells them apart is the name member and the
        // prototype.
        EXPECT_STREQ(made.obj->m_className, "Error");
        EXPECT_EQ(made.obj->m_prototype, *k.prototype);
        EXPECT_EQ(Member(made.obj, "name"), k.name);
        EXPECT_EQ(Member(made.obj, "message"), "boom");
    }
}

TEST_F(JSErrorNumber, WithoutTheOptionErrorsHaveNoPrototype)
{
    RValue message = V_String("m");
    RValue error = V_Kind(VALUE_UNDEFINED);
    F_JS_TypeError(error, nullptr, nullptr, 1, &message);
    RValue_Release(&message);
    EXPECT_EQ(error.obj->m_prototype, nullptr);
    // The name is found although there is no prototype, so it must be stored on the error itself.
    EXPECT_EQ(Member(error.obj, "name"), "TypeError");
}

TEST_F(JSErrorNumber, NumberToStringWithARadix)
{
    // The whole part and the fraction are converted separately and the sign is kept: -2.5 in base
    // 2 is "-10.1", and -0.5 keeps its minus before a zero. A radix of 10.9 is cut to 10,
    // undefined means decimal, and NaN and infinities ignore the radix.
    const struct {
        double x;
        RValue radix;
        const char* text;
    } cases[] = {
        {255, V_Real(16), "ff"},
        {-255, V_Real(2), "-11111111"},
        {-2.5, V_Real(2), "-10.1"},
        {0.5, V_Real(2), "0.1"},
        {-0.5, V_Real(2), "-0.1"},
        {10, V_Real(10.9), "10"},
        {0.1, V_Kind(VALUE_UNDEFINED), "0.1"},
        {35, V_Real(36), "z"},
        {NAN, V_Real(2), "NaN"},
        {-INFINITY, V_Real(2), "-Infinity"},
        {0, V_Real(7), "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Call(F_JS_Number_toString, NumberObject(c.x), {c.radix}), c.text);
    }
    const char* range = "Number.prototype.toString radix must be between 2 and 36 inclusive.";
    // 37 and 1 lie just outside the limits, and NaN has to be refused too, though no comparison
    // with it is true.
    EXPECT_EQ(Call(F_JS_Number_toString, NumberObject(5), {V_Real(37)}), Thrown(range));
    EXPECT_EQ(Call(F_JS_Number_toString, NumberObject(5), {V_Real(1)}), Thrown(range));
    EXPECT_EQ(Call(F_JS_Number_toString, NumberObject(5), {V_Real(NAN)}), Thrown(range));
    EXPECT_EQ(Call(F_JS_Number_toString, NumberObject(5), {}), "5");
    // A fraction without an end in the radix stops at the text limit.
    std::string third = Call(F_JS_Number_toString, NumberObject(0.5), {V_Real(3)});
    // One half in base 3 is 0.111... without end, so the length of the text shows exactly where
    // the conversion stops.
    EXPECT_EQ(third.size(), size_t(JS_RADIX_TEXT_LIMIT));
    EXPECT_EQ(third.substr(0, 6), "0.1111");
    // A receiver that is no Number raises a plain runtime error and not a script exception, so the
    // text lacks the prefix that Thrown adds.
    EXPECT_EQ(Call(F_JS_Number_toString, reinterpret_cast<CInstance*>(Keep(JS_NewPlainObject())), {}),
              "raised: Cannot use Number.prototype.toString on an object which is not of type Number.");
}

TEST_F(JSErrorNumber, FixedExponentialAndPrecision)
{
    // Rounding follows the C formatting functions: 2.5 without digits is a tie and goes to the
    // even "2", and exponents have at least two digits, as in "1.5e-04". An undefined digit count
    // acts like a missing one, so 123456 prints as 1.23456e+05 either way.
    const struct {
        JSErrorNumber::Method method;
        double x;
        std::initializer_list<RValue> args;
        const char* text;
    } cases[] = {
        {F_JS_Number_toFixed, 1.25, {V_Real(0)}, "1"},
        {F_JS_Number_toFixed, 3.14159, {V_Real(2)}, "3.14"},
        {F_JS_Number_toFixed, 2.5, {}, "2"},
        {F_JS_Number_toFixed, 1e21, {V_Real(2)}, "1e+21"},
        {F_JS_Number_toFixed, -1e21, {V_Real(2)}, "-1000000000000000000000.00"},
        {F_JS_Number_toFixed, NAN, {V_Real(2)}, "NaN"},
        {F_JS_Number_toExponential, 123456, {}, "1.23456e+05"},
        {F_JS_Number_toExponential, 123456, {V_Kind(VALUE_UNDEFINED)}, "1.23456e+05"},
        {F_JS_Number_toExponential, 0.00015, {V_Real(1)}, "1.5e-04"},
        {F_JS_Number_toPrecision, 5, {V_Real(3)}, "5.00"},
        {F_JS_Number_toPrecision, 1.5, {V_Real(5)}, "1.5"},
        {F_JS_Number_toPrecision, 123.456, {V_Real(4)}, "123.5"},
        {F_JS_Number_toPrecision, 0.1, {}, "0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Call(c.method, NumberObject(c.x), c.args), c.text);
    }
    // Counts just past each end are refused: 21 above and -1 below. Zero digits pass for toFixed,
    // as the first row of the table shows.
    EXPECT_EQ(Call(F_JS_Number_toFixed, NumberObject(1), {V_Real(21)}),
              Thrown("Number.prototype.toFixed fraction digits should be >= 1 and <= 20"));
    EXPECT_EQ(Call(F_JS_Number_toFixed, NumberObject(1), {V_Real(-1)}),
              Thrown("Number.prototype.toFixed fraction digits should be >= 1 and <= 20"));
    EXPECT_EQ(Call(F_JS_Number_toExponential, NumberObject(1), {V_Real(INFINITY)}),
              Thrown("Number.prototype.toExponential fraction digits should be >= 1 and <= 20"));
    // Zero is refused here, because a number needs at least one significant digit.
    EXPECT_EQ(Call(F_JS_Number_toPrecision, NumberObject(1), {V_Real(0)}),
              Thrown("Number.prototype.toPrecision fraction digits should be > 1 and <= 20"));
    EXPECT_EQ(Call(F_JS_Number_toPrecision, NumberObject(1), {V_Real(NAN)}),
              Thrown("Number.prototype.toPrecision fraction digits should be > 1 and <= 20"));

    // The largest magnitude with 20 fraction digits needs 331 characters.
    std::string widest = Call(F_JS_Number_toFixed, NumberObject(-1.7976931348623157e308), {V_Real(20)});
    // The sum is one sign, 309 whole digits, the point and 20 decimals: 1 + 309 + 1 + 20 = 331. A
    // shorter text would mean the formatting buffer cut the number off.
    EXPECT_EQ(widest.size(), 331u);
    EXPECT_EQ(widest.substr(0, 6), "-17976");
    // The last 21 characters are the point and the 20 zeros, which shows that the end of the text
    // is intact.
    EXPECT_EQ(widest.substr(widest.size() - 21), ".00000000000000000000");

    // Without "[[PrimitiveValue]]" the three methods throw the TypeError.
    CInstance* hollow = reinterpret_cast<CInstance*>(Keep(JS_NewPlainObject()));
    for (auto method : {F_JS_Number_toFixed, F_JS_Number_toExponential, F_JS_Number_toPrecision})
        EXPECT_EQ(Call(method, hollow, {V_Real(2)}), "raised: NoMessage");
}

TEST_F(JSErrorNumber, ValueOfAndTheCallForms)
{
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_Number_valueOf(result, NumberObject(2.5), nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 2.5);
    // No digit grouping is applied; large values come out in the usual exponent form.
    EXPECT_EQ(Call(F_JS_Number_toLocaleString, NumberObject(1e21), {}), "1e+21");
    EXPECT_EQ(Call(F_JS_Number_valueOf, reinterpret_cast<CInstance*>(Keep(JS_NewPlainObject())), {}), "raised: NoMessage");

    // Spaces around the digits are skipped and the 0x prefix selects hexadecimal, so " 0x10 " is
    // 16.
    RValue text = V_String(" 0x10 ");
    F_JS_Number(result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(result.real, 16.0);
    RValue_Release(&text);
    // The result still holds 16 from the call above, so reading 0 proves that the call without
    // arguments wrote its own value.
    F_JS_Number(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_REAL});
    EXPECT_EQ(result.real, 0.0);

    RValue zero = V_Real(0);
    F_JS_Boolean(result, nullptr, nullptr, 1, &zero);
    EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_BOOL});
    // A boolean keeps its value in the real field as 0 or 1, so that field is what the test reads.
    EXPECT_EQ(result.real, 0.0);
    RValue word = V_String("x");
    F_JS_Boolean(result, nullptr, nullptr, 1, &word);
    // Any text with characters counts as true, whatever it says.
    EXPECT_EQ(result.real, 1.0);
    RValue_Release(&word);
    // Starts from the true left by the previous call, so the 0 must come from this one.
    F_JS_Boolean(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 0.0);
}

TEST_F(JSErrorNumber, BooleanMethods)
{
    CInstance* yes = reinterpret_cast<CInstance*>(Keep(JS_NewBooleanObject(true)));
    CInstance* no = reinterpret_cast<CInstance*>(Keep(JS_NewBooleanObject(false)));
    EXPECT_EQ(Call(F_JS_Boolean_toString, yes, {}), "true");
    EXPECT_EQ(Call(F_JS_Boolean_toString, no, {}), "false");
    ZyObjectBase* hollow = Keep(JS_NewPlainObject());
    // The methods test the class name, so a plain object renamed to "Boolean" gets past that check
    // and reaches the case of a missing value.
    hollow->m_className = "Boolean";
    EXPECT_EQ(Call(F_JS_Boolean_toString, reinterpret_cast<CInstance*>(hollow), {}), "unknown-bool");
    EXPECT_EQ(Call(F_JS_Boolean_toString, NumberObject(1), {}), "raised: Boolean.toString : object is not a Boolean");
    RValue result = V_Kind(VALUE_UNDEFINED);
    F_JS_Boolean_valueOf(result, yes, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result), uint32_t{VALUE_BOOL});
    EXPECT_EQ(result.real, 1.0);
    // A marker value: valueOf finds nothing to return for the hollow object and leaves the result
    // alone, so the 7 must survive.
    result = V_Real(7);
    F_JS_Boolean_valueOf(result, reinterpret_cast<CInstance*>(hollow), nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 7.0); // not set
    EXPECT_EQ(Call(F_JS_Boolean_valueOf, NumberObject(1), {}), "raised: Boolean.valueOf : object is not a Boolean");
}

} // namespace
