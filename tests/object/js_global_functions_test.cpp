// The global functions: parseInt's blanks, signs, radixes and 32-bit wrap, parseFloat over strtod,
// isNaN and isFinite, the unimplemented URI functions, and the global builtin-variable names.
#include "object/js_global_functions.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "object/js_unimplemented.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Call runs a native and turns its outcome, value or error, into one string, so a table row can
// state its expectation as text.
class JSGlobalFunctions : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        ScriptObjectsOn();
    }

    // "NaN", "inf", "-inf", "true"/"false" or the shortest digits; a raised error's first line.
    static std::string Call(Native f, std::vector<RValue> args)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        // The extra unset value gives args.data() real storage even for an empty list. The count
        // passed leaves it out: no arguments means a count of 0 with one unset value behind it.
        args.push_back(V_Kind(VALUE_UNSET));
        std::string raised = Raised([&] { f(result, nullptr, nullptr, int(args.size()) - 1, args.data()); });
        // Call uses up the arguments, so a caller that still needs a string has to pass a copy
        // with its own reference.
        for (RValue& a : args)
            RValue_Release(&a);
        if (raised != "<none>")
            return raised.substr(0, raised.find('\n'));
        // A boolean keeps its truth in the real field, so it has to be told apart by kind before
        // the number case.
        if (RValue_Kind(&result) == VALUE_BOOL)
            return result.real != 0 ? "true" : "false";
        if (RValue_Kind(&result) != VALUE_REAL)
            return "<" + std::string(RValue_KindName(&result)) + ">";
        return Show(result.real);
    }

    static std::string Show(double x)
    {
        // Handled before printing because C libraries differ in how they spell NaN, some adding a
        // sign.
        if (std::isnan(x))
            return "NaN";
        if (std::isinf(x))
            return x > 0 ? "inf" : "-inf";
        char text[64];
        // 17 significant digits tell any two doubles apart. 0.5 prints as "0.5", but 0.1 would
        // print as "0.10000000000000001", so expected texts must be written that way.
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }
};

// parseFloat takes what strtod takes, hence 16 for "0x10" and -inf for "-inf". Overflow is
// different: "1e400" gives NaN, not infinity, while the underflow of "1e-400" gives 0.
TEST_F(JSGlobalFunctions, ParseIntAndParseFloat)
{
    // The parseInt rows cover where reading stops and how it wraps. With radix 10, "0x1A" ends at
    // the x and leaves 0. 2^32 wraps to 0 and 2^31 to -2147483648. In base 36 "null" is 23*46656 +
    // 30*1296 + 21*36 + 21 = 1112745. Space, tab, CR, LF and form feed are skipped, but a vertical
    // tab or a no-break space is not and gives NaN.
    const struct {
        Native f;
        std::vector<RValue> args;
        std::string expected;
    } cases[] = {
        {F_JS_parseInt, {V_String("42px")}, "42"},
        {F_JS_parseInt, {V_String("-0x1A")}, "-26"},
        {F_JS_parseInt, {V_String("0x1A"), V_Real(10)}, "0"},
        {F_JS_parseInt, {V_String("1A"), V_Real(16)}, "26"},
        {F_JS_parseInt, {V_String("0x1A"), V_Real(16)}, "26"},
        {F_JS_parseInt, {V_String("10"), V_Real(1)}, "NaN"},
        {F_JS_parseInt, {V_String("10"), V_Real(37)}, "NaN"},
        {F_JS_parseInt, {V_String("z"), V_Real(36)}, "35"},
        {F_JS_parseInt, {V_String("4294967296")}, "0"},
        {F_JS_parseInt, {V_String("2147483648")}, "-2147483648"},
        {F_JS_parseInt, {V_Kind(VALUE_NULL), V_Real(36)}, "1112745"}, // the text "null"
        {F_JS_parseInt, {V_String(" \t\r\n\f12")}, "12"},
        {F_JS_parseInt, {V_String("+7")}, "7"},
        {F_JS_parseInt, {V_String("\v12")}, "NaN"},
        {F_JS_parseInt, {V_String("\xc2\xa0" "12")}, "NaN"},
        {F_JS_parseInt, {V_String("0x")}, "NaN"},
        {F_JS_parseInt, {V_String("")}, "NaN"},
        {F_JS_parseInt, {}, "NaN"},
        {F_JS_parseFloat, {V_String("3.5e2xyz")}, "350"},
        {F_JS_parseFloat, {V_String(".5")}, "0.5"},
        {F_JS_parseFloat, {V_String("1e400")}, "NaN"},
        {F_JS_parseFloat, {V_String("1e-400")}, "0"},
        {F_JS_parseFloat, {V_String("abc")}, "NaN"},
        {F_JS_parseFloat, {V_String("0x10")}, "16"},
        {F_JS_parseFloat, {V_String("-inf")}, "-inf"},
        {F_JS_parseFloat, {V_String("\n 2.25")}, "2.25"},
        {F_JS_parseFloat, {}, "NaN"},
        {F_JS_isNaN, {V_String("12")}, "false"},
        {F_JS_isNaN, {V_Kind(VALUE_UNDEFINED)}, "true"},
        {F_JS_isNaN, {}, "true"},
        {F_JS_isFinite, {V_Kind(VALUE_NULL)}, "true"},
        {F_JS_isFinite, {V_String("Infinity")}, "false"},
        {F_JS_isFinite, {V_Real(nan)}, "false"},
        {F_JS_isFinite, {V_Real(-inf)}, "false"},
        {F_JS_isFinite, {V_Real(3)}, "true"},
    };
    int row = 0;
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (const RValue& a : c.args) {
            RValue copy = V_Kind(VALUE_UNDEFINED);
            // Call releases what it is given, so each row hands over a counted copy and the table
            // keeps its own reference.
            RValue_InitCopy(&copy, &a);
            args.push_back(copy);
        }
        EXPECT_EQ(Call(c.f, args), c.expected) << "row " << row;
        ++row;
    }
    for (const auto& c : cases)
        for (const RValue& a : c.args) {
            // Gives up the table's own references after the last row. The plain copy is there
            // because the table is const and RValue_Release takes a pointer it may write through.
            RValue owned = a;
            RValue_Release(&owned);
        }
}

TEST_F(JSGlobalFunctions, ParseWithoutTextThrowsItsTypeError)
{
    ZyObjectBase* bare = JS_NewPlainObject(); // no primitive hook: ToString fails
    GCContextScope keep(bare);
    // Without a prototype no conversion can be inherited either, so the argument has no way to
    // become text.
    bare->m_prototype = nullptr;
    // Searched for instead of compared, since the raised line may carry other words before the
    // error.
    EXPECT_NE(Call(F_JS_parseInt, {Obj(bare)}).find("TypeError: parseInt expects a string as the first argument"),
              std::string::npos);
    EXPECT_NE(Call(F_JS_parseFloat, {Obj(bare)}).find("TypeError: parseFloat expects a string as the first argument"),
              std::string::npos);
}

TEST_F(JSGlobalFunctions, GlobalBuiltinVariableNames)
{
    // The numbered arguments end at 15: argument15 is a built-in name and argument16 below is not.
    for (const char* name : {"room", "argument7", "argument15", "quillmont_version", "application_surface",
                             "view_yview", "undefined"})
        EXPECT_TRUE(JS_IsGlobalBuiltinVariable(name)) << name;
    // The match is exact and case-sensitive. A longer name, another case or a bare prefix such as
    // "view_" does not count.
    for (const char* name : {"x", "speed", "argument16", "", "rooms", "Room", "view_"})
        EXPECT_FALSE(JS_IsGlobalBuiltinVariable(name)) << name;
    // A null name is a valid question with the answer false.
    EXPECT_FALSE(JS_IsGlobalBuiltinVariable(nullptr));
}

} // namespace
