// The date builtins: making, checking, stepping, taking apart, comparing and formatting date-times.
#include "data/date_builtins.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <locale.h>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "data/date_current.h"
#include "script/runtime_error.h"

// Converts between date-time numbers, Unix seconds and calendar fields, and answers the script
// calls built on those conversions. A date-time passes through Date_ToUnixSeconds and then
// gmtime_r or localtime_r to become fields; fields return through timegm or mktime and
// Date_FromUnixSeconds. g_DateUseUTC, shared with Date_CurrentTm, picks the zone for creating,
// reading and formatting, while stepping stays in UTC and spans and comparisons work on the bare
// numbers. A failed conversion gives a fixed answer that depends on the builtin, and only date
// creation also raises an error.
constexpr double DATE_SECONDS_PER_DAY = 86400.0;
// What a Unix time of -1 gives: the answer of a failed date_create_datetime.
constexpr double DATE_CONVERSION_FAILED = 25568.99999421296;
constexpr size_t DATE_TEXT_SIZE = 1024;

// February has its common-year length here; Date_MonthLength adds the leap day.
static const int32_t s_MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

double Date_FromUnixSeconds(double seconds)
{
    // The half second keeps rounding in the division from dropping a time into the second before
    // when Date_ToUnixSeconds truncates it: 10 is stored as 10.5 seconds and comes back as 10.
    return (seconds + 0.5) / DATE_SECONDS_PER_DAY + DATE_UNIX_EPOCH;
}

// Always the distance from 1 January 1970, even within a few seconds of it.
bool Date_ToUnixSeconds(double dateTime, std::time_t* seconds)
{
    double unix = (dateTime - DATE_UNIX_EPOCH) * DATE_SECONDS_PER_DAY;
    // Written as a negated "less than" so that NaN, which fails every comparison, is refused too;
    // the bound lies below the int64 maximum of about 9.22e18, so the cast stays in range.
    if (!(std::fabs(unix) < 9.0e18))
        return false;
    *seconds = static_cast<std::time_t>(std::trunc(unix));
    return true;
}

bool Date_BreakDown(double dateTime, std::tm* out)
{
    std::time_t t;
    if (!Date_ToUnixSeconds(dateTime, &t))
        return false;
    // A time that fits time_t can still fail here, when its year does not fit the int in tm_year.
    return g_DateUseUTC ? gmtime_r(&t, out) != nullptr : localtime_r(&t, out) != nullptr;
}

bool Date_IsLeapYear(int32_t year)
{
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

static int32_t Date_MonthLength(int64_t year, int32_t month)
{
    // Length 0 for a month outside 1 to 12 makes Date_IsValidDate refuse every day of it without a
    // month check of its own.
    if (month < 1 || month > 12)
        return 0;
    bool leap = year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
    return s_MonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool Date_IsValidDate(int32_t day, int32_t month, int32_t year)
{
    return year >= 1970 && day >= 1 && day <= Date_MonthLength(year, month);
}

// Month and day count from 1, and nothing is range-checked. 1 March 2024 00:00:00 gives 31 + 29 =
// 60 whole days, so 5184000.
int64_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    int64_t days = day - 1;
    for (int32_t m = 1; m < month && m <= 12; ++m)
        days += Date_MonthLength(year, m);
    return days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

static int64_t Date_FloorDiv(int64_t a, int64_t b)
{
    // C++ division truncates towards zero, so a remainder with differing signs needs one less: -1
    // / 4 is 0, the floor is -1. Date_LeapYearsThrough relies on this for years before 1.
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Leap years from year 1 up to and including the year (negative counts for years before it).
static int64_t Date_LeapYearsThrough(int64_t year)
{
    return Date_FloorDiv(year, 4) - Date_FloorDiv(year, 100) + Date_FloorDiv(year, 400);
}

// Reads the fields as UTC and ignores tm_isdst. For 1 January 2000 the years give 30 * 365 = 10950
// days plus 484 - 477 = 7 leap days, so 10957 days or 946684800 seconds.
int64_t Date_TmToUnixSeconds(const std::tm* time)
{
    int64_t year = int64_t{time->tm_year} + 1900;
    // Whole years since 1970, counted without walking them.
    int64_t days = (year - 1970) * 365 + Date_LeapYearsThrough(year - 1) - Date_LeapYearsThrough(1969);
    // tm_mon counts from 0, so it equals the number of whole months already past.
    for (int32_t m = 1; m <= time->tm_mon && m <= 12; ++m)
        days += Date_MonthLength(year, m);
    days += time->tm_mday - 1;
    return days * 86400 + int64_t{time->tm_hour} * 3600 + int64_t{time->tm_min} * 60 + time->tm_sec;
}

void F_DateCurrentDatetime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Reads time() directly, so neither the clock given to Date_SetClock nor the chosen zone
    // changes the value.
    BuiltinResult_Real(result, Date_FromUnixSeconds(static_cast<double>(std::time(nullptr))));
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Widened before the subtraction, which could overflow an int32 for a hugely negative year.
    int64_t year = int64_t{ZyGetInt32(args, 0)} - 1900;
    std::tm fields{};
    fields.tm_year = year < 0 ? 0 : static_cast<int>(year); // years before 1900 count as 1900
    fields.tm_mon = static_cast<int>(int64_t{ZyGetInt32(args, 1)} - 1);
    fields.tm_mday = ZyGetInt32(args, 2);
    fields.tm_hour = ZyGetInt32(args, 3);
    fields.tm_min = ZyGetInt32(args, 4);
    fields.tm_sec = ZyGetInt32(args, 5);
    // Lets mktime work out whether daylight saving applies on that date; a fixed 0 or 1 could
    // shift local times by an hour.
    fields.tm_isdst = -1;
    // Both calls normalise out-of-range fields, so month 13 becomes January of the next year
    // instead of failing.
    std::time_t t = g_DateUseUTC ? timegm(&fields) : std::mktime(&fields);
    if (t == -1) {
        // The result is set before the error is raised, so it is in place whether or not
        // RaiseError returns.
        BuiltinResult_Real(result, DATE_CONVERSION_FAILED);
        RaiseError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    BuiltinResult_Real(result, Date_FromUnixSeconds(static_cast<double>(t)));
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t year = ZyGetInt32(args, 0);
    int32_t month = ZyGetInt32(args, 1);
    int32_t day = ZyGetInt32(args, 2);
    int32_t hour = ZyGetInt32(args, 3);
    int32_t minute = ZyGetInt32(args, 4);
    int32_t second = ZyGetInt32(args, 5);
    // The script passes year, month, day, but the helper takes day, month, year. Unlike date
    // creation, nothing is normalised here: 30 February or second 60 is simply invalid.
    bool valid = Date_IsValidDate(day, month, year) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
                 second >= 0 && second <= 59;
    BuiltinResult_Real(result, valid ? 1 : 0);
}

// Names the std::tm member that Date_Step changes.
enum DateField { DATE_YEAR, DATE_MONTH, DATE_DAY, DATE_HOUR, DATE_MINUTE, DATE_SECOND };

// Steps always work in UTC; timegm normalises the overflowing field. -1 when a conversion fails.
static double Date_Step(double dateTime, DateField field, int64_t amount)
{
    std::time_t t;
    std::tm fields;
    if (!Date_ToUnixSeconds(dateTime, &t) || !gmtime_r(&t, &fields))
        return -1;
    int* target = nullptr;
    switch (field) {
    case DATE_YEAR: target = &fields.tm_year; break;
    case DATE_MONTH: target = &fields.tm_mon; break;
    case DATE_DAY: target = &fields.tm_mday; break;
    case DATE_HOUR: target = &fields.tm_hour; break;
    case DATE_MINUTE: target = &fields.tm_min; break;
    case DATE_SECOND: target = &fields.tm_sec; break;
    }
    // Summed in 64 bits so a large amount is caught by the range check instead of overflowing the
    // int field.
    int64_t stepped = int64_t{*target} + amount;
    if (stepped < INT_MIN || stepped > INT_MAX)
        return -1;
    *target = static_cast<int>(stepped);
    // timegm returns -1 both on failure and for the valid second before 1970, so errno tells them
    // apart and must be cleared first.
    errno = 0;
    // Overflow carries forward rather than clamping to the month's end: 31 January 2023 plus one
    // month is 31 February, which becomes 3 March.
    std::time_t back = timegm(&fields);
    if (back == -1 && errno == EOVERFLOW)
        return -1;
    // Any fraction of a second in the input is gone by now; the answer sits in the middle of its
    // second.
    return Date_FromUnixSeconds(static_cast<double>(back));
}

// The factor is widened first so that weeks, which step the day field by 7, cannot overflow: 2
// weeks add 14 to tm_mday. A negative amount steps back.
#define DATE_STEP_BUILTIN(name, field, factor)                                                   \
    void name(RValue& result, CInstance*, CInstance*, int, RValue* args)                         \
    {                                                                                            \
        BuiltinResult_Real(result, Date_Step(ZyGetReal(args, 0), field, int64_t{factor} * ZyGetInt32(args, 1))); \
    }

DATE_STEP_BUILTIN(F_DateIncYear, DATE_YEAR, 1)
DATE_STEP_BUILTIN(F_DateIncMonth, DATE_MONTH, 1)
DATE_STEP_BUILTIN(F_DateIncWeek, DATE_DAY, 7)
DATE_STEP_BUILTIN(F_DateIncDay, DATE_DAY, 1)
DATE_STEP_BUILTIN(F_DateIncHour, DATE_HOUR, 1)
DATE_STEP_BUILTIN(F_DateIncMinute, DATE_MINUTE, 1)
DATE_STEP_BUILTIN(F_DateIncSecond, DATE_SECOND, 1)

// One field of the date-time taken apart in the chosen zone, or failed when the conversion fails.
#define DATE_PART_BUILTIN(name, expression, failed)                          \
    void name(RValue& result, CInstance*, CInstance*, int, RValue* args)     \
    {                                                                        \
        std::tm t;                                                           \
        if (!Date_BreakDown(ZyGetReal(args, 0), &t)) {                       \
            BuiltinResult_Real(result, failed);                              \
            return;                                                          \
        }                                                                    \
        BuiltinResult_Real(result, expression);                              \
    }

// The *_of_year values and the week count: 0 for a broken-down year before 1900.
static int32_t Date_OfYear(const std::tm& t, int32_t dayUnit, int32_t hourUnit, int32_t minuteUnit, int32_t secondUnit)
{
    if (t.tm_year < 0)
        return 0;
    // tm_yday counts from 0, so 2 January 03:00 is hour 1 * 24 + 3 = 27. The largest sum, the
    // seconds of a leap year, is below 32 million and fits.
    return t.tm_yday * dayUnit + t.tm_hour * hourUnit + t.tm_min * minuteUnit + t.tm_sec * secondUnit;
}

// The expressions use the macro's local t. Plain fields answer -1 on failure, while the of-year
// values, days in month and leap year answer 0 and days in year 365. The week is a whole division
// of the day of the year, so 1 to 6 January are week 0 and 7 January starts week 1. Weekdays run
// from 0 for Sunday.
DATE_PART_BUILTIN(F_DateGetYear, 1900.0 + t.tm_year, -1)
DATE_PART_BUILTIN(F_DateGetMonth, t.tm_mon + 1, -1)
DATE_PART_BUILTIN(F_DateGetWeek, t.tm_year < 0 ? 0 : (t.tm_yday + 1) / 7, -1)
DATE_PART_BUILTIN(F_DateGetDay, t.tm_mday, -1)
DATE_PART_BUILTIN(F_DateGetHour, t.tm_hour, -1)
DATE_PART_BUILTIN(F_DateGetMinute, t.tm_min, -1)
DATE_PART_BUILTIN(F_DateGetSecond, t.tm_sec, -1)
DATE_PART_BUILTIN(F_DateGetWeekday, t.tm_wday, -1)
DATE_PART_BUILTIN(F_DateGetDayOfYear, t.tm_year < 0 ? 0 : t.tm_yday + 1, 0)
DATE_PART_BUILTIN(F_DateGetHourOfYear, Date_OfYear(t, 24, 1, 0, 0), 0)
DATE_PART_BUILTIN(F_DateGetMinuteOfYear, Date_OfYear(t, 1440, 60, 1, 0), 0)
DATE_PART_BUILTIN(F_DateGetSecondOfYear, Date_OfYear(t, 86400, 3600, 60, 1), 0)
DATE_PART_BUILTIN(F_DateDaysInMonth, Date_MonthLength(int64_t{t.tm_year} + 1900, t.tm_mon + 1), 0)
DATE_PART_BUILTIN(F_DateDaysInYear, Date_MonthLength(int64_t{t.tm_year} + 1900, 2) == 29 ? 366 : 365, 365)
DATE_PART_BUILTIN(F_DateLeapYear, Date_MonthLength(int64_t{t.tm_year} + 1900, 2) == 29 ? 1 : 0, 0)

#define DATE_SPAN_BUILTIN(name, factor)                                                        \
    void name(RValue& result, CInstance*, CInstance*, int, RValue* args)                       \
    {                                                                                          \
        BuiltinResult_Real(result, std::fabs(ZyGetReal(args, 0) - ZyGetReal(args, 1)) * (factor)); \
    }

DATE_SPAN_BUILTIN(F_DateYearSpan, 0.0027378507871321013)
DATE_SPAN_BUILTIN(F_DateMonthSpan, 0.03285420944558522)
DATE_SPAN_BUILTIN(F_DateWeekSpan, 1.0 / 7.0)
DATE_SPAN_BUILTIN(F_DateDaySpan, 1.0)
DATE_SPAN_BUILTIN(F_DateHourSpan, 24.0)
DATE_SPAN_BUILTIN(F_DateMinuteSpan, 1440.0)
DATE_SPAN_BUILTIN(F_DateSecondSpan, 86400.0)

template <typename T>
static double Date_Compare(T a, T b)
{
    // Exact, without the comparison epsilon; NaN on either side fails both tests and gives 0.
    return a < b ? -1 : (a > b ? 1 : 0);
}

void F_DateCompareDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Date_Compare(ZyGetReal(args, 0), ZyGetReal(args, 1)));
}

// Compares whole day numbers, so days change at midnight UTC whatever zone is chosen: 45000.25 and
// 45000.75 are equal.
void F_DateCompareDate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Date_Compare(ZyGetInt32(args, 0), ZyGetInt32(args, 1)));
}

static double Date_Fraction(double dateTime)
{
    double whole;
    // modf keeps the sign, so a date-time before the day-zero date has a negative fraction: -1.25
    // gives -0.25.
    return std::modf(dateTime, &whole);
}

void F_DateCompareTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Date_Compare(Date_Fraction(ZyGetReal(args, 0)), Date_Fraction(ZyGetReal(args, 1))));
}

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, ZyGetInt32(args, 0));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Date_Fraction(ZyGetReal(args, 0)));
}

// Formats in the user's locale through a locale object of its own, so the process locale (and with
// it the number text of other threads) is never touched.
static void Date_Format(RValue& result, double dateTime, const char* format)
{
    std::tm t;
    if (!Date_BreakDown(dateTime, &t)) {
        MathResult_String(result, "invalid time");
        return;
    }
    // The empty name takes the locale from the environment, which fails if that locale is not
    // installed; "C" is then the fallback.
    locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (!locale)
        locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char text[DATE_TEXT_SIZE];
    size_t length = locale ? strftime_l(text, sizeof text, format, &t, locale) : 0;
    if (locale)
        freelocale(locale);
    // strftime_l returns 0 when the text does not fit and leaves the buffer unspecified, so this
    // terminator turns that case, or a missing locale, into an empty string.
    text[length] = '\0';
    MathResult_String(result, text);
}

void F_DateDatetimeString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Date_Format(result, ZyGetReal(args, 0), "%c");
}

void F_DateDateString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Date_Format(result, ZyGetReal(args, 0), "%x");
}

void F_DateTimeString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Date_Format(result, ZyGetReal(args, 0), "%X");
}

void F_DateIsToday(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::tm t;
    if (!Date_BreakDown(ZyGetReal(args, 0), &t)) {
        BuiltinResult_Real(result, 0);
        return;
    }
    std::tm now = Date_CurrentTm();
    // Both sides are broken down in the same chosen zone, so changing the zone can change the
    // answer near midnight.
    bool today = t.tm_year == now.tm_year && t.tm_mon == now.tm_mon && t.tm_yday == now.tm_yday;
    BuiltinResult_Real(result, today ? 1 : 0);
}

void F_DateSetTimezone(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Any non-zero number selects UTC, for the whole process. Existing date-times keep their
    // value; only how they are read or created changes.
    g_DateUseUTC = ZyGetReal(args, 0) != 0;
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, g_DateUseUTC ? 1 : 0);
}
