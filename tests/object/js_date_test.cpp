// Date: construction from components, numbers and texts, the clock, the arithmetic against an
// independent civil calendar, parse, toISOString and the unimplemented methods.
#include "object/js_date.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "core/object_model.h"
#include "object/js_call.h"
#include "object/js_get_put.h"
#include "js_fixture.h"

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// NaN is unequal even to itself, so an expected value that may be NaN is compared through Show and
// not with EXPECT_EQ on doubles.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Runs Date natives directly from C++ and turns what comes back into text or a raw double, so a
// test compares plain values. Construct makes a date, TimeValue reads the number stored in it, and
// Call runs a native and folds a result or a raised error into one string; ISO chains Construct
// and Call. The tests share g_JSDatePrototype, which SetUp must fill before a date is made, since
// construction links each new date to it.
class JSDate : public JSTest {
public:
    void SetUp() override
    {
        JSTest::SetUp();
        // Script objects must be on before the prototype is made, as it is itself a script object.
        ScriptObjectsOn();
        g_JSDatePrototype = JS_NewPlainObject();
        g_JSDatePrototype->m_className = "Date";
        // The prototype is held by a global pointer, so it is registered as a root to keep the
        // collector from freeing it between calls.
        GC_AddRoot(g_JSDatePrototype);
        JS_Date_InstallMethods(g_JSDatePrototype);
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global does not point at an object of a
        // finished test.
        g_JSDatePrototype = nullptr;
        JSTest::TearDown();
    }

    // Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
    // values. NaN gets one fixed spelling, because printf may add a sign to it.
    static std::string Show(double x)
    {
        if (std::isnan(x))
            return "NaN";
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }

    // Cuts an uncaught exception's report down to the thrown value's own text: the part between
    // the fixed prefix and the first line break, for example "RangeError: NoMessage". Other errors
    // come back whole. Without a line break the length wraps to a huge count, and substr then
    // stops at the end of the text.
    static std::string Uncaught(const std::string& raised)
    {
        const std::string prefix = "Unable to find a handler for exception ";
        if (raised.rfind(prefix, 0) == 0)
            return raised.substr(prefix.size(), raised.find('\n') - prefix.size());
        return raised;
    }

    // A new Date of the arguments (released); null when construction raised.
    static ZyObjectBase* Construct(std::vector<RValue> args)
    {
        RValue out = V_Kind(VALUE_UNDEFINED);
        // The extra unset value keeps data() a valid pointer when there are no arguments. It is
        // left out of the count passed on, hence the size minus one.
        args.push_back(V_Kind(VALUE_UNSET));
        EXPECT_EQ(JS_Date_Construct(nullptr, &out, nullptr, int(args.size()) - 1, args.data()), 0);
        for (RValue& a : args)
            RValue_Release(&a);
        // The output starts as undefined, so a construction that stored no object is told apart by
        // its kind and gives null.
        return RValue_Kind(&out) == VALUE_OBJECT ? out.obj : nullptr;
    }

    // Reads the date's own cell directly, so the stored double is seen exactly, fractions and
    // out-of-range values included.
    static double TimeValue(ZyObjectBase* date)
    {
        RValue* cell = Cell(date, "[[PrimitiveValue]]");
        EXPECT_NE(cell, nullptr);
        EXPECT_EQ(cell->flags, 0u);
        return cell ? cell->real : nan;
    }

    // The kind of outcome shows in the text: "raised ..." for an error, the string itself, a
    // number through Show, or a kind name in angle brackets for anything else. A wrong result kind
    // therefore fails the comparison with a readable message.
    static std::string Call(Native f, ZyObjectBase* self, std::vector<RValue> args)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        args.push_back(V_Kind(VALUE_UNSET));
        // The native writes to result by reference, so the lambda has to capture the locals by
        // reference for the value to be seen afterwards.
        std::string raised = Raised(
            [&] { f(result, reinterpret_cast<CInstance*>(self), nullptr, int(args.size()) - 1, args.data()); });
        for (RValue& a : args)
            RValue_Release(&a);
        if (raised != "<none>")
            return "raised " + Uncaught(raised);
        std::string text = RValue_Kind(&result) == VALUE_STRING ? V_Text(result)
                           : RValue_Kind(&result) == VALUE_REAL ? Show(result.real)
                                                                 : "<" + std::string(RValue_KindName(&result)) + ">";
        // The text was copied out above, so the reference held by the result can be dropped here.
        RValue_Release(&result);
        return text;
    }

    static std::string ISO(double t)
    {
        ZyObjectBase* date = Construct({V_Real(t)});
        // Nothing else refers to the new date, so it is kept explicitly while the native allocates
        // its text.
        GCContextScope keep(date);
        return Call(F_JS_Date_toISOString, date, {});
    }
};

TEST_F(JSDate, ConstructedFromComponents)
{
    // Components past their range carry over: month 13 of 2000 is February 2001 (980985600000) and
    // month -1 is December 1999 (944006400000). Years below 100 count from 1900, so 99 means 1999.
    // The result is clipped: 13 September 275760 gives exactly 8.64e15, and one millisecond more
    // gives NaN.
    const struct {
        const char* what;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {"2000, 0, 1", {V_Real(2000), V_Real(0), V_Real(1)}, 946684800000},
        {"2000, 1, 29 (leap day)", {V_Real(2000), V_Real(1), V_Real(29)}, 951782400000},
        {"2001, 10, 1", {V_Real(2001), V_Real(10), V_Real(1)}, 1004572800000},
        {"99, 0 means 1999", {V_Real(99), V_Real(0)}, 915148800000},
        {"100, 0 is the year 100", {V_Real(100), V_Real(0)}, -59011459200000},
        {"2000, 13, 1", {V_Real(2000), V_Real(13), V_Real(1)}, 980985600000},
        {"2000, -1, 1", {V_Real(2000), V_Real(-1), V_Real(1)}, 944006400000},
        {"275760, 8, 13", {V_Real(275760), V_Real(8), V_Real(13)}, 8.64e15},
        {"one ms more", {V_Real(275760), V_Real(8), V_Real(13), V_Real(0), V_Real(0), V_Real(0), V_Real(1)}, nan},
        {"all seven", {V_Real(2000), V_Real(0), V_Real(1), V_Real(13), V_Real(14), V_Real(15), V_Real(16)},
         946684800000 + 13 * 3600000.0 + 14 * 60000.0 + 15000 + 16},
        {"fractions floored", {V_Real(2000.9), V_Real(0.9), V_Real(1.9), V_Real(0.5)}, 946684800000},
        {"texts of digits", {V_String("2000"), V_String("1"), V_Int32(29)}, 951782400000},
        {"infinite month", {V_Real(2000), V_Real(std::numeric_limits<double>::infinity())}, nan},
        // Far beyond any date, but finite: no month index out of its table.
        {"huge month", {V_Real(2000), V_Real(1e300)}, nan},
        {"huge negative month", {V_Real(2000), V_Real(-1e300)}, nan},
        {"huge year", {V_Real(1e300), V_Real(0)}, nan},
    };
    for (const auto& c : cases) {
        ZyObjectBase* date = Construct(c.args);
        // Stops the test on null, because the following lines read through the pointer.
        ASSERT_NE(date, nullptr) << c.what;
        EXPECT_STREQ(date->m_className, "Date");
        EXPECT_EQ(date->m_prototype, g_JSDatePrototype);
        // Compared as text so that the NaN rows can match.
        EXPECT_EQ(Show(TimeValue(date)), Show(c.expected)) << c.what;
    }
    // UTC works without a receiver and returns the number itself. Without arguments it gives 1
    // January 1900, which is 25567 days before 1970.
    EXPECT_EQ(Call(F_JS_Date_UTC, nullptr, {}), Show(-2208988800000));
    EXPECT_EQ(Call(F_JS_Date_UTC, nullptr, {V_Real(2000), V_Real(1), V_Real(29)}), Show(951782400000));
    // A component that is no number is the real argument conversion's runtime error.
    std::string raised = Raised([] { Construct({V_Real(2000), V_Kind(VALUE_UNDEFINED)}); });
    // The position in the message counts from one: the undefined value is args[1] and is reported
    // as argument 2.
    EXPECT_NE(raised.find("argument 2 incorrect type (undefined)"), std::string::npos) << raised;
}

TEST_F(JSDate, OneArgumentIsAnUnclippedNumberOrAText)
{
    // A single number is stored as given: 1e20 lies far past 8.64e15 and 0.5 is no whole
    // millisecond, yet both survive, unlike a date built from components.
    EXPECT_EQ(TimeValue(Construct({V_Real(1e20)})), 1e20);
    EXPECT_EQ(TimeValue(Construct({V_Real(0.5)})), 0.5);
    EXPECT_EQ(TimeValue(Construct({V_String("2000-03")})), 951868800000);
    // A text that cannot be read gives the time 0 and not NaN.
    EXPECT_EQ(TimeValue(Construct({V_String("abc")})), 0);
}

TEST_F(JSDate, NowIsWholeSecondsOfTheClock)
{
    // The bounds are whole seconds too, so a time taken between the two readings cannot fall
    // outside them. With a millisecond part, t could exceed the upper bound, which is rounded
    // down.
    double before = double(std::time(nullptr)) * 1000;
    double constructed = TimeValue(Construct({}));
    RValue now = V_Kind(VALUE_UNDEFINED);
    F_JS_Date_now(now, nullptr, nullptr, 0, nullptr);
    double after = double(std::time(nullptr)) * 1000;
    for (double t : {constructed, now.real}) {
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
        EXPECT_EQ(std::fmod(t, 1000), 0.0);
    }
}

// Days from 1970-01-01 to a civil date, by an era-based count independent of the runtime's formulas.
int64_t CivilDays(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March, so January and February belong to the year before and a leap day
    // comes last in its year.
    y -= m <= 2;
    // Division in C++ rounds toward zero; subtracting 399 first makes it round down for negative
    // years. Year -1 gives era -1, and the year of the era is then 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Month lengths from March repeat closely enough for one linear formula: March gives 0, April
    // (153 + 2) / 5 = 31 and May (306 + 2) / 5 = 61 days before the month.
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and
    // 1970-01-01. For that date: y = 1969, era 4, year of era 369, day of year 306, day of era
    // 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

TEST_F(JSDate, ArithmeticAgreesWithTheCivilCalendarAcrossTheWholeRange)
{
    // The years cover both ends of the range, the sign change, the epoch, and century years with
    // and without a leap day. Days 1 and 28 exist in every month, so no table of month lengths is
    // needed.
    for (int64_t year : {-271821LL, -1LL, 0LL, 1LL, 100LL, 1600LL, 1900LL, 1969LL, 1970LL, 2000LL, 2024LL, 275760LL})
        for (int month = 1; month <= 12; month++)
            for (int day : {1, 28}) {
                double t = double(CivilDays(year, month, day)) * DATE_MS_PER_DAY;
                // The first and last year lie partly outside the limit, so their outer months are
                // skipped.
                if (std::fabs(t) > DATE_TIME_LIMIT)
                    continue;
                // The first and last millisecond of a day must give the same date. Before 1970
                // this catches rounding toward zero instead of down.
                for (double within : {0.0, DATE_MS_PER_DAY - 1}) {
                    EXPECT_EQ(JSDate_YearFromTime(t + within), double(year)) << year << "-" << month;
                    EXPECT_EQ(JSDate_MonthFromTime(t + within), month - 1) << year << "-" << month;
                    EXPECT_EQ(JSDate_DateFromTime(t + within), day) << year << "-" << month;
                }
                // MakeDay counts months from zero and returns days, whereas CivilDays counts
                // months from one.
                EXPECT_EQ(JSDate_MakeDay(double(year), month - 1, day), double(CivilDays(year, month, day)));
            }
    // Around every year boundary of the range the correction lands on the right year.
    for (int64_t year = -271820; year <= 275760; year += 997) {
        double start = double(CivilDays(year, 1, 1)) * DATE_MS_PER_DAY;
        EXPECT_EQ(JSDate_YearFromTime(start), double(year));
        // One millisecond before 1 January still belongs to the previous year.
        EXPECT_EQ(JSDate_YearFromTime(start - 1), double(year - 1));
    }
    // Far outside the range the year is still found in a few steps.
    EXPECT_EQ(JSDate_YearFromTime(1e300), std::floor(1e300 / (365.2425 * DATE_MS_PER_DAY)) + 1970);
    // 2000 divides by 400 and is a leap year; 1900 divides by 100 but not by 400.
    EXPECT_TRUE(JSDate_InLeapYear(951782400000));
    EXPECT_FALSE(JSDate_InLeapYear(JSDate_TimeFromYear(1900)));
}

TEST_F(JSDate, ParseReadsFieldsInOrderAndAddsTheOffset)
{
    // Each field is read at a fixed width: "2000-3" keeps the year and ignores the short month,
    // and "200" has no full year and gives 0. Milliseconds may follow a colon or a point. The
    // offset is added, so +01:00 gives 946684800000 + 3600000, and its minutes may be missing.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"2000-01-01T00:00:00:000+01:00", 946688400000},
        {"2000-01-01T00:00:00:000-01:30", 946684800000 - 5400000},
        {"2000-01-01T00:00:00:250+02", 946684800000 + 250 + 7200000},
        {"2000-01-01T00:00:00.000Z", 946684800000},
        {"2000-03", 951868800000},
        {"2000-3", 946684800000},
        {"2000", 946684800000},
        {"1969-12-31T23:59:59:999", -1},
        {"2000-01-01T10:30", 946684800000 + 10.5 * 3600000},
        {"abc", 0},
        {"", 0},
        {"200", 0},
    };
    for (const auto& c : cases) {
        // Checked twice, through the C++ function and through the native, so a difference in how
        // the native converts its argument shows up.
        EXPECT_EQ(JSDate_Parse(c.text), c.expected) << c.text;
        EXPECT_EQ(Call(F_JS_Date_parse, nullptr, {V_String(c.text)}), Show(c.expected)) << c.text;
    }
    // Other values are read through their text, and parse never fails.
    const struct {
        const char* what;
        RValue value;
        double expected;
    } values[] = {
        {"undefined", V_Kind(VALUE_UNDEFINED), 0},
        {"null", V_Kind(VALUE_NULL), 0},
        {"the number 2000", V_Real(2000), 946684800000},
        {"a pointer", V_Ptr(nullptr), 0},
    };
    for (const auto& v : values)
        EXPECT_EQ(Call(F_JS_Date_parse, nullptr, {v.value}), Show(v.expected)) << v.what;
}

TEST_F(JSDate, ToISOStringInsideTheRangeAndRangeErrorsOutside)
{
    EXPECT_EQ(ISO(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(ISO(-1), "1969-12-31T23:59:59.999Z");
    // Both ends of the range print. Years are padded to four digits, as in 0100, and longer ones
    // are written in full without a plus sign.
    EXPECT_EQ(ISO(8.64e15), "275760-09-13T00:00:00.000Z");
    EXPECT_EQ(ISO(-8.64e15), "-271821-04-20T00:00:00.000Z");
    EXPECT_EQ(ISO(951782400000 + 13 * 3600000.0 + 14 * 60000.0 + 15000 + 16), "2000-02-29T13:14:15.016Z");
    EXPECT_EQ(ISO(-59011459200000), "0100-01-01T00:00:00.000Z");
    // One millisecond past either end is still an exact double, being below 2 to the power 53, so
    // these values really test the boundary. Construction accepts all four numbers; the error
    // comes when they are printed.
    for (double t : {nan, 1e20, 8.64e15 + 1, -8.64e15 - 1})
        EXPECT_EQ(ISO(t), "raised RangeError: NoMessage") << t;
    ZyObjectBase* plain = JS_NewPlainObject();
    GCContextScope keep(plain);
    // An object without a time value raises the same error as an invalid time.
    EXPECT_EQ(Call(F_JS_Date_toISOString, plain, {}), "raised RangeError: NoMessage");
    // The class is not tested: any object with a time value prints.
    plain->AddReal("[[PrimitiveValue]]", 0, 0);
    EXPECT_EQ(Call(F_JS_Date_toISOString, plain, {}), "1970-01-01T00:00:00.000Z");
}

TEST_F(JSDate, CalledAsAFunctionAndTheOtherMethodsAreUnimplemented)
{
    EXPECT_EQ(Call(F_JS_Date, nullptr, {}), "raised ReferenceError: unimplemented function");
    ZyObjectBase* date = Construct({V_Real(0)});
    GCContextScope keep(date);
    // A sample of getters, setters and conversions: each one must exist on the prototype and raise
    // when called.
    for (const char* name : {"toString", "valueOf", "getTime", "getFullYear", "setMonth", "toUTCString", "toJSON"}) {
        RValue* method = Cell(g_JSDatePrototype, name);
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(method->flags, 6u);
        RValue result = V_Kind(VALUE_UNDEFINED);
        // Called through the method object found on the prototype, so the installed entry is
        // tested along with the native behind it.
        std::string raised = Raised([&] { JS_CallFunction(date, date, &result, method->obj, 0, nullptr); });
        EXPECT_EQ(Uncaught(raised), "ReferenceError: unimplemented function") << name;
    }
    ZyObjectBase* constructor = JS_NewDateConstructor();
    GCContextScope keepConstructor(constructor);
    for (const auto& [name, length] : {std::pair{"length", 7.0}}) {
        RValue value = V_Kind(VALUE_UNSET);
        JS_Get(constructor, &value, name);
        EXPECT_EQ(value.real, length);
    }
    // These functions sit on the constructor itself with flags 0, whereas the prototype methods
    // above have flags 6.
    for (const auto& [name, length] : {std::pair{"now", 0.0}, std::pair{"UTC", 7.0}, std::pair{"parse", 0.0}}) {
        RValue* f = Cell(constructor, name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->flags, 0u);
        RValue value = V_Kind(VALUE_UNSET);
        JS_Get(f->obj, &value, "length");
        EXPECT_EQ(value.real, length) << name;
    }
}

} // namespace
