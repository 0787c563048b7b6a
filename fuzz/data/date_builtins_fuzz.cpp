// Fuzz target over the date builtins: date-times and fields from arbitrary bytes, ±1e300, infinities
// and NaN among them, in both zone modes. Nothing may crash or read undefined conversions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "core/rvalue.h"
#include "data/date_builtins.h"
#include "data/date_current.h"
#include "script/runtime_error.h"

namespace {

using DateBuiltin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Run with an argument count of one, so a builtin listed here is told of a single value; one that
// needs a second argument belongs in kTwoValues.
const DateBuiltin kOneDate[] = {
    F_DateGetYear, F_DateGetMonth, F_DateGetWeek, F_DateGetDay, F_DateGetHour, F_DateGetMinute,
    F_DateGetSecond, F_DateGetWeekday, F_DateGetDayOfYear, F_DateGetHourOfYear, F_DateGetMinuteOfYear,
    F_DateGetSecondOfYear, F_DateDateOf, F_DateTimeOf, F_DateDatetimeString, F_DateDateString,
    F_DateTimeString, F_DateDaysInMonth, F_DateDaysInYear, F_DateLeapYear, F_DateIsToday};
const DateBuiltin kTwoValues[] = {
    F_DateIncYear, F_DateIncMonth, F_DateIncWeek, F_DateIncDay, F_DateIncHour, F_DateIncMinute,
    F_DateIncSecond, F_DateYearSpan, F_DateMonthSpan, F_DateWeekSpan, F_DateDaySpan, F_DateHourSpan,
    F_DateMinuteSpan, F_DateSecondSpan, F_DateCompareDatetime, F_DateCompareDate, F_DateCompareTime};

RValue Number(double x)
{
    RValue v{};
    v.real = x;
    v.kind = VALUE_REAL;
    return v;
}

void Run(DateBuiltin f, RValue* args, int argc)
{
    // Starting undefined keeps the release below valid even when the builtin stores nothing; a
    // string result is given back there.
    RValue result{{0}, 0, VALUE_UNDEFINED};
    f(result, nullptr, nullptr, argc, args);
    RValue_Release(&result);
}

// Raw doubles, or one of the awkward ones when the selector byte asks for it.
double Value(const uint8_t* bytes, size_t size, size_t at)
{
    static const double special[] = {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(), 25569.0, -0.0, 2958465.0, 1e15};
    double x = 0;
    // Must come before the selector is read, since the index is taken modulo size.
    if (size == 0)
        return x;
    // Selector 12 gives special[4], 25569.0; 32 to 127 folds the raw double to within 100000 of
    // zero; 128 and up keeps any bit pattern.
    uint8_t selector = bytes[at % size];
    if (selector < 32)
        return special[selector % 8];
    uint8_t raw[8];
    for (size_t i = 0; i < 8; i++)
        raw[i] = bytes[(at + 1 + i) % size];
    std::memcpy(&x, raw, sizeof x);
    return selector < 128 ? std::fmod(x, 100000.0) : x;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process. POSIX offsets count westwards, so "-3" is three hours ahead of UTC,
    // which keeps local and UTC results apart on any machine.
    static bool zoned = [] {
        setenv("TZ", "<+03>-3", 1);
        tzset();
        return true;
    }();
    (void)zoned;
    g_ErrorCatching = true;
    g_DateUseUTC = size > 0 && (data[0] & 1);
    RValue args[6];
    // Each value takes nine bytes, a selector and eight raw ones, after the zone byte: value 1
    // reads bytes 10 to 18. Inputs under 55 bytes wrap round and share bytes.
    for (size_t i = 0; i < 6; i++)
        args[i] = Number(Value(data, size, i * 9 + 1));
    for (DateBuiltin f : kOneDate)
        Run(f, args, 1);
    for (DateBuiltin f : kTwoValues)
        Run(f, args, 2);
    Run(F_DateCreateDatetime, args, 6);
    Run(F_DateValidDatetime, args, 6);
    // An error raised by one input must not still be flagged when the next one starts.
    g_ErrorFlag = false;
    return 0;
}
