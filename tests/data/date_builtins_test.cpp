// The date builtins under pinned time zones: making, checking, stepping, taking apart, comparing,
// formatting, and the conversion failures of dates outside time_t.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "data/date_builtins.h"
#include "data/date_current.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

using DateBuiltin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Wraps each number as a real argument and returns the raw result. A string result belongs to the
// caller, who must release it as DateText does.
RValue CallDate(DateBuiltin f, std::vector<double> numbers)
{
    std::vector<RValue> args;
    for (double x : numbers)
        args.push_back(V_Real(x));
    return Builtin_CallFunction(f, std::move(args));
}

// A result of another kind is recorded as a failure but does not stop the test, so the number
// returned is then meaningless.
double DateReal(DateBuiltin f, std::vector<double> numbers)
{
    RValue r = CallDate(f, std::move(numbers));
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    return r.real;
}

// The text is copied out before the result is released, since it may not be read afterwards.
std::string DateText(DateBuiltin f, double dateTime)
{
    RValue r = CallDate(f, {dateTime});
    EXPECT_EQ(RValue_Kind(&r), VALUE_STRING);
    std::string text = V_Text(r);
    RValue_Release(&r);
    return text;
}

// TZ, LC_ALL and the zone flag pinned for a test and put back afterwards.
class Dates : public testing::Test {
protected:
    // The old settings are saved before Zone and setenv overwrite them. Tests then start in UTC
    // mode with the C locale, whatever the machine uses.
    void SetUp() override
    {
        Save("TZ", m_tz);
        Save("LC_ALL", m_lcAll);
        m_utc = g_DateUseUTC;
        Zone("UTC");
        setenv("LC_ALL", "C", 1);
        g_DateUseUTC = true;
    }
    void TearDown() override
    {
        Restore("TZ", m_tz);
        Restore("LC_ALL", m_lcAll);
        // The C library keeps its own copy of the zone, so the restored TZ takes effect reliably
        // only after this call.
        tzset();
        g_DateUseUTC = m_utc;
    }
    static void Zone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        // The conversions are spelled out because a braced list of doubles does not accept int
        // variables.
        return DateReal(F_DateCreateDatetime, {double(y), double(mo), double(d), double(h), double(mi), double(s)});
    }

private:
    static void Save(const char* name, std::pair<bool, std::string>& slot)
    {
        const char* v = std::getenv(name);
        // The flag tells an unset variable from an empty one, so that Restore can unset it again.
        // The value is copied because a later setenv may invalidate the pointer from getenv.
        slot = {v != nullptr, v ? v : ""};
    }
    static void Restore(const char* name, const std::pair<bool, std::string>& slot)
    {
        if (slot.first)
            setenv(name, slot.second.c_str(), 1);
        else
            unsetenv(name);
    }
    std::pair<bool, std::string> m_tz, m_lcAll;
    bool m_utc = false;
};

TEST_F(Dates, CreationPlacesTheValueInTheMiddleOfItsSecond)
{
    // Date-times count days, with 1 January 1970 as day 25569. The added 0.5 / 86400 is half a
    // second, which keeps rounding from slipping a value into the neighbouring second.
    EXPECT_DOUBLE_EQ(Make(1970, 1, 1), 25569.0 + 0.5 / 86400.0);
    // Two seconds before the epoch is still an ordinary negative Unix time, so it converts without
    // an error.
    double justBefore = Make(1969, 12, 31, 23, 59, 58);
    EXPECT_LT(justBefore, 25569.0);
    EXPECT_GT(justBefore, 25568.99);
    // Month 13 is January of the next year; years before 1900 count as 1900.
    EXPECT_DOUBLE_EQ(Make(2020, 13, 1), Make(2021, 1, 1));
    EXPECT_DOUBLE_EQ(DateReal(F_DateGetYear, {Make(1850, 6, 1)}), 1900);
}

TEST_F(Dates, TheSecondBeforeTheEpochIsAConversionError)
{
    // This second is Unix time -1, the same value the C library returns for a failed conversion,
    // so it is reported as one although the date is real.
    std::string message = Raised([&] { Make(1969, 12, 31, 23, 59, 59); });
    EXPECT_EQ(message, "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    // With errors caught, the call goes on to return a value: -1 second plus the half gives 25569
    // - 0.5 / 86400.
    CatchingScope catching;
    EXPECT_DOUBLE_EQ(Make(1969, 12, 31, 23, 59, 59), 25568.99999421296);
}

TEST_F(Dates, ValidityTable)
{
    // 2000 is a leap year because 400 divides it. 31 December 1969 is a real day but lies before
    // the first accepted year, and second 60 and hour 24 are refused, not carried over.
    struct Case {
        int y, mo, d, h, mi, s;
        double expected;
    } cases[] = {
        {2000, 2, 29, 0, 0, 0, 1}, {1900, 2, 29, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0},
        {1969, 12, 31, 0, 0, 0, 0}, {2023, 1, 1, 0, 0, 60, 0}, {2023, 1, 1, 24, 0, 0, 0},
        {2023, 1, 1, 23, 59, 59, 1}, {2023, 0, 1, 0, 0, 0, 0}, {2023, 4, 31, 0, 0, 0, 0},
        {1970, 1, 1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateReal(F_DateValidDatetime, {double(c.y), double(c.mo), double(c.d), double(c.h), double(c.mi),
                                                 double(c.s)}),
                  c.expected)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
}

TEST_F(Dates, StepsNormaliseThroughTimegm)
{
    // Stepping changes one field and lets the overflow carry. 31 January plus a month is "31
    // February", which is 3 March in 2023 with 28 days and 2 March in 2024 with 29. Likewise 28
    // December plus 7 is "35 December", or 4 January.
    struct Case {
        DateBuiltin step;
        int year, month, day, n;
        int expectYear, expectMonth, expectDay;
    } cases[] = {
        {F_DateIncMonth, 2023, 1, 31, 1, 2023, 3, 3},
        {F_DateIncMonth, 2024, 1, 31, 1, 2024, 3, 2},
        {F_DateIncYear, 2024, 2, 29, 1, 2025, 3, 1},
        {F_DateIncWeek, 2023, 12, 28, 1, 2024, 1, 4},
        {F_DateIncDay, 2023, 3, 1, -1, 2023, 2, 28},
    };
    for (const Case& c : cases) {
        double stepped = DateReal(c.step, {Make(c.year, c.month, c.day), double(c.n)});
        EXPECT_EQ(DateReal(F_DateGetYear, {stepped}), c.expectYear);
        EXPECT_EQ(DateReal(F_DateGetMonth, {stepped}), c.expectMonth);
        EXPECT_EQ(DateReal(F_DateGetDay, {stepped}), c.expectDay) << c.year << "-" << c.month << "-" << c.day;
    }
    double noon = Make(2023, 5, 5, 12, 0, 0);
    // 12 + 13 hours is 25, which wraps to 1 on the next day; 61 minutes and 75 seconds likewise
    // leave 1 and 15 in their fields.
    EXPECT_EQ(DateReal(F_DateGetHour, {DateReal(F_DateIncHour, {noon, 13})}), 1);
    EXPECT_EQ(DateReal(F_DateGetMinute, {DateReal(F_DateIncMinute, {noon, 61})}), 1);
    EXPECT_EQ(DateReal(F_DateGetSecond, {DateReal(F_DateIncSecond, {noon, 75})}), 15);
    // A year field pushed past int stops the step.
    EXPECT_EQ(DateReal(F_DateIncYear, {noon, 2147483647.0}), -1);
}

TEST_F(Dates, PartsOfTheYear)
{
    // The results fit the one-based day of the year divided by seven and cut to a whole number: 7
    // / 7 is 1, 6 / 7 is 0. This is not the ISO week.
    EXPECT_EQ(DateReal(F_DateGetWeek, {Make(2023, 1, 7)}), 1);
    EXPECT_EQ(DateReal(F_DateGetWeek, {Make(2023, 1, 6)}), 0);
    double t = Make(2023, 2, 1, 3, 4, 5);
    // The day of the year counts from 1, so 1 February is 31 + 1. The hour, minute and second
    // counts below start from 0 and use only the 31 full days.
    EXPECT_EQ(DateReal(F_DateGetDayOfYear, {t}), 32);
    EXPECT_EQ(DateReal(F_DateGetHourOfYear, {t}), 31 * 24 + 3);
    EXPECT_EQ(DateReal(F_DateGetMinuteOfYear, {t}), 31 * 1440 + 3 * 60 + 4);
    EXPECT_EQ(DateReal(F_DateGetSecondOfYear, {t}), 31 * 86400 + 3 * 3600 + 4 * 60 + 5);
    // Weekdays count from Sunday as 0.
    EXPECT_EQ(DateReal(F_DateGetWeekday, {t}), 3); // a Wednesday
    EXPECT_EQ(DateReal(F_DateDaysInMonth, {Make(2024, 2, 10)}), 29);
    EXPECT_EQ(DateReal(F_DateDaysInMonth, {Make(2023, 2, 10)}), 28);
    EXPECT_EQ(DateReal(F_DateDaysInYear, {Make(2000, 7, 1)}), 366);
    EXPECT_EQ(DateReal(F_DateDaysInYear, {Make(2100, 7, 1)}), 365);
    EXPECT_EQ(DateReal(F_DateLeapYear, {Make(2024, 7, 1)}), 1);
    EXPECT_EQ(DateReal(F_DateLeapYear, {Make(2023, 7, 1)}), 0);
}

TEST_F(Dates, ComparisonsSpansAndParts)
{
    // Each comparison looks at a different part: the days 1 and 1 are equal, the fractions .9 and
    // .1 give 1, and the whole values 1.9 and 2.1 give -1.
    EXPECT_EQ(DateReal(F_DateCompareDate, {1.9, 1.1}), 0);
    EXPECT_EQ(DateReal(F_DateCompareTime, {1.9, 2.1}), 1);
    EXPECT_EQ(DateReal(F_DateCompareDatetime, {1.9, 2.1}), -1);
    EXPECT_EQ(DateReal(F_DateCompareDatetime, {3.0, 3.0}), 0);
    // A year is taken as 365.25 days and a month as a twelfth of that. Several spans here are
    // given the later date first and still come out positive, so the order of the arguments does
    // not matter.
    EXPECT_DOUBLE_EQ(DateReal(F_DateYearSpan, {100.0, 100.0 + 365.25}), 1.0);
    EXPECT_NEAR(DateReal(F_DateMonthSpan, {100.0 + 365.25, 100.0}), 12.0, 1e-12);
    EXPECT_DOUBLE_EQ(DateReal(F_DateWeekSpan, {0.0, 14.0}), 2.0);
    EXPECT_DOUBLE_EQ(DateReal(F_DateHourSpan, {0.5, 0.0}), 12.0);
    EXPECT_DOUBLE_EQ(DateReal(F_DateSecondSpan, {0.0, 1.0}), 86400.0);
    // The split cuts towards zero and the time keeps the sign, so -2 and -0.75 add up to -2.75
    // again. Rounding down would give -3 and 0.25.
    EXPECT_EQ(DateReal(F_DateDateOf, {-2.75}), -2);
    EXPECT_DOUBLE_EQ(DateReal(F_DateTimeOf, {-2.75}), -0.75);
}

TEST_F(Dates, TimezoneSwitchAndLocalHours)
{
    // The setting is kept as a flag, so 5 reads back as 1.
    CallDate(F_DateSetTimezone, {5});
    EXPECT_EQ(DateReal(F_DateGetTimezone, {}), 1);
    double utcNoon = Make(2023, 6, 1, 12, 0, 0);
    // POSIX zone strings count hours west of UTC, so -3 means three hours ahead and UTC noon reads
    // as 15.
    Zone("<+03>-3");
    CallDate(F_DateSetTimezone, {0});
    EXPECT_EQ(DateReal(F_DateGetTimezone, {}), 0);
    EXPECT_EQ(DateReal(F_DateGetHour, {utcNoon}), 15);
    // Made in local mode, 12:00 local is 09:00 UTC.
    EXPECT_NEAR(Make(2023, 6, 1, 12, 0, 0), utcNoon - 3.0 / 24.0, 1e-9);
}

TEST_F(Dates, StringsUseTheEnvironmentLocaleWithoutTouchingTheProcessOne)
{
    double epoch = Make(1970, 1, 1);
    EXPECT_EQ(DateText(F_DateDatetimeString, epoch), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(DateText(F_DateDateString, epoch), "01/01/70");
    EXPECT_EQ(DateText(F_DateTimeString, epoch), "00:00:00");
    // A null locale only queries, so this shows that formatting left the process-wide locale as it
    // was.
    EXPECT_EQ(std::string(setlocale(LC_ALL, nullptr)), "C");
    EXPECT_EQ(DateText(F_DateDatetimeString, 1e300), "invalid time");
}

// Near the epoch the Unix time is always the distance from it, never the date-time itself.
TEST_F(Dates, NearTheEpochTheDistanceIsUsed)
{
    // Read as Unix seconds, the value 25569 would be 07:06:09 on the same day. The year would
    // still be 1970, so it is the second, 5 and not 9, that tells the two apart.
    double t = 25569.0 + 5.5 / 86400.0;
    EXPECT_EQ(DateReal(F_DateGetYear, {t}), 1970);
    EXPECT_EQ(DateReal(F_DateGetSecond, {t}), 5);
}

TEST_F(Dates, ValuesOutsideTimeTTakeTheFailureAnswer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is in the list because its ordered comparisons are all false, so a range check that only
    // looks for too small or too large would miss it. The failure answer differs by builtin: -1,
    // 0, 365 or a text.
    for (double bad : {1e300, -1e300, nan, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(DateReal(F_DateGetYear, {bad}), -1) << bad;
        EXPECT_EQ(DateReal(F_DateGetWeek, {bad}), -1) << bad;
        EXPECT_EQ(DateReal(F_DateGetDayOfYear, {bad}), 0) << bad;
        EXPECT_EQ(DateReal(F_DateGetSecondOfYear, {bad}), 0) << bad;
        EXPECT_EQ(DateReal(F_DateDaysInMonth, {bad}), 0) << bad;
        EXPECT_EQ(DateReal(F_DateDaysInYear, {bad}), 365) << bad;
        EXPECT_EQ(DateReal(F_DateLeapYear, {bad}), 0) << bad;
        EXPECT_EQ(DateReal(F_DateIsToday, {bad}), 0) << bad;
        EXPECT_EQ(DateReal(F_DateIncDay, {bad, 1}), -1) << bad;
        EXPECT_EQ(DateText(F_DateTimeString, bad), "invalid time");
    }
}

TEST_F(Dates, TodayIsToday)
{
    double now = DateReal(F_DateCurrentDatetime, {});
    EXPECT_EQ(DateReal(F_DateIsToday, {now}), 1);
    EXPECT_EQ(DateReal(F_DateIsToday, {now - 2}), 0);
    // Date-times are in days, so this tolerance is two seconds; it covers the half-second offset
    // and a clock tick between the two readings.
    EXPECT_NEAR(now, Date_FromUnixSeconds(double(std::time(nullptr))), 2.0 / 86400.0);
}

TEST(DateHelpers, SpareRoutinesAgreeWithTheLibrary)
{
    EXPECT_TRUE(Date_IsLeapYear(2000));
    EXPECT_FALSE(Date_IsLeapYear(1900));
    EXPECT_TRUE(Date_IsValidDate(29, 2, 2024));
    EXPECT_FALSE(Date_IsValidDate(29, 2, 2023));
    EXPECT_FALSE(Date_IsValidDate(1, 1, 1969));
    // 1 March 2024 follows 31 + 29 full days, and 01:02:03 is 3600 + 120 + 3 = 3723 seconds.
    EXPECT_EQ(Date_SecondsOfYear(2024, 3, 1, 1, 2, 3), (31 + 29) * 86400 + 3723);
    // Each time is split by the library and put back together. The values include the epoch, 29
    // February 2000, and the starts of 1900 and 2100, which are not leap years; the negative ones
    // check days before 1970.
    for (std::time_t t : {std::time_t(0), std::time_t(951782400), std::time_t(1700000000), std::time_t(-86400 * 400),
                          std::time_t(4102444800), std::time_t(-2208988800)}) {
        std::tm fields;
        gmtime_r(&t, &fields);
        EXPECT_EQ(Date_TmToUnixSeconds(&fields), int64_t(t));
    }
}

} // namespace
