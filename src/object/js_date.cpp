// Date objects: time values in milliseconds since 1970 (UTC, no time zones), the date arithmetic,
// the Date constructor with now, UTC and parse, and toISOString.
#include "object/js_date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "object/js_unimplemented.h"

// Does calendar arithmetic on times held as doubles and builds the script's Date objects on top of
// it. One group of functions splits a time into year, month and day; the JSDate_Make functions
// join components back into a time, passing NaN on for non-finite input. JS_Date_Construct picks
// the time from its arguments, and JSDate_NewObject stores it under "[[PrimitiveValue]]", where
// toISOString reads it back. The prototype variable has to be set before dates are created, or
// they keep the prototype of a plain object.
ZyObjectBase* g_JSDatePrototype;

// The floored remainder, exact for integers of any size (a - b * floor(a / b) is not).
static double JSDate_Mod(double a, double b)
{
    // fmod takes the sign of a, which is wrong for times before 1970. For hour -1 of 24, fmod
    // gives -1 and adding b gives 23.
    double r = std::fmod(a, b);
    return r != 0 && (r < 0) != (b < 0) ? r + b : r;
}

double JSDate_Day(double t)
{
    // Flooring puts t = -1 on day -1, the last day of 1969; truncation would give day 0.
    return std::floor(t / DATE_MS_PER_DAY);
}

double JSDate_DayFromYear(double y)
{
    // Days from the start of 1970 to the start of year y. The three quotients count leap days and
    // are all 0 for 1970. For 2000 this is 10950 + 7 - 0 + 0 = 10957.
    return 365.0 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100)
           + std::floor((y - 1601) / 400);
}

double JSDate_TimeFromYear(double y)
{
    return DATE_MS_PER_DAY * JSDate_DayFromYear(y);
}

double JSDate_YearFromTime(double t)
{
    // The mean year is never more than a year off; beyond 2^53 whole years a correction could not
    // even move y, so the steps are bounded.
    double y = std::floor(t / (365.2425 * DATE_MS_PER_DAY)) + 1970;
    // The estimate can run ahead late in a leap year. Day 2556.9 is in 1976, but 2556.9 / 365.2425
    // is just over 7 and gives 1977; that year starts on day 2557, so y steps back.
    for (int i = 0; i < 2 && JSDate_TimeFromYear(y) > t; i++)
        y -= 1;
    // It can also lag: day 365 starts 1971, but 365 / 365.2425 is below 1 and gives 1970.
    for (int i = 0; i < 2 && JSDate_TimeFromYear(y + 1) <= t; i++)
        y += 1;
    return y;
}

static bool JSDate_IsLeapYear(double y)
{
    // 2000 is a leap year and 1900 is not. The floored remainder also serves negative years.
    return JSDate_Mod(y, 4) == 0 && (JSDate_Mod(y, 100) != 0 || JSDate_Mod(y, 400) == 0);
}

bool JSDate_InLeapYear(double t)
{
    return JSDate_IsLeapYear(JSDate_YearFromTime(t));
}

// The day of the year each month starts on, in a common year.
static const int s_MonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

static int JSDate_DayWithinYear(double t)
{
    // Zero-based, from 0 to 365. The time must be finite, since converting NaN to int is
    // undefined.
    return int(JSDate_Day(t) - JSDate_DayFromYear(JSDate_YearFromTime(t)));
}

int JSDate_MonthFromTime(double t)
{
    int d = JSDate_DayWithinYear(t);
    int leap = JSDate_InLeapYear(t) ? 1 : 0;
    // January is settled first because the leap day moves only the months that start after
    // February.
    if (d < 31)
        return 0;
    for (int m = 2; m < 12; m++)
        if (d < s_MonthStart[m] + leap)
            return m - 1;
    return 11;
}

int JSDate_DateFromTime(double t)
{
    int d = JSDate_DayWithinYear(t);
    int m = JSDate_MonthFromTime(t);
    if (m < 2)
        return d - s_MonthStart[m] + 1;
    // From March on the leap day must come off again: day 60 of a leap year is 60 - 59 + 1 - 1 =
    // 1, the first of March.
    return d - s_MonthStart[m] + 1 - (JSDate_InLeapYear(t) ? 1 : 0);
}

double JSDate_MakeTime(double hours, double minutes, double seconds, double ms)
{
    if (!std::isfinite(hours) || !std::isfinite(minutes) || !std::isfinite(seconds) || !std::isfinite(ms))
        return NumberConvert_NotANumber();
    // Components are not range checked; they carry over, so 25 hours make 90000000 ms, a day and
    // an hour.
    return std::floor(hours) * 3600000.0 + std::floor(minutes) * 60000.0 + std::floor(seconds) * 1000.0
           + std::floor(ms);
}

double JSDate_MakeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return NumberConvert_NotANumber();
    double m = std::floor(month);
    // Months outside 0 to 11 move the year: month 14 of 2020 becomes month 2 of 2021, and month -1
    // becomes month 11 of the year before.
    double ym = std::floor(year) + std::floor(m / 12);
    double monthInYear = JSDate_Mod(m, 12);
    // The value is about to index s_MonthStart, so it must be a number from 0 to 11.
    if (!(monthInYear >= 0 && monthInYear < 12))
        return NumberConvert_NotANumber();
    int mn = int(monthInYear);
    double leap = mn >= 2 && JSDate_IsLeapYear(ym) ? 1 : 0;
    // Dates count from 1, hence the final subtraction, and date 0 is the last day of the month
    // before. The first of March 2020 is 18262 + 59 + 1 + 1 - 1 = 18322.
    return JSDate_DayFromYear(ym) + s_MonthStart[mn] + leap + std::floor(date) - 1;
}

double JSDate_MakeDate(double day, double time)
{
    if (!std::isfinite(day) || !std::isfinite(time))
        return NumberConvert_NotANumber();
    return day * DATE_MS_PER_DAY + time;
}

double JSDate_TimeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > DATE_TIME_LIMIT)
        return NumberConvert_NotANumber();
    return std::floor(t);
}

double JSDate_Now()
{
    // The clock is read in whole seconds, so the milliseconds are 0.
    return double(std::time(nullptr)) * 1000.0;
}

// Reads `count` decimal digits into value; false (cursor unmoved) when they are not all there.
static bool JSDate_Digits(const char** cursor, int count, int* value)
{
    int v = 0;
    for (int i = 0; i < count; i++) {
        char c = (*cursor)[i];
        // The terminating zero fails this test too, so a short text is not read past its end.
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *cursor += count;
    *value = v;
    return true;
}

// A mark character followed by `count` digits.
static bool JSDate_Field(const char** cursor, char mark, int count, int* value)
{
    if (**cursor != mark)
        return false;
    // A local pointer keeps the caller's cursor in place when the mark matches but the digits do
    // not.
    const char* p = *cursor + 1;
    if (!JSDate_Digits(&p, count, value))
        return false;
    *cursor = p;
    return true;
}

double JSDate_Parse(const char* text)
{
    const char* p = text ? text : "";
    int year = 1970, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0;
    int offsetHours = 0, offsetMinutes = 0, sign = 1;
    // Text that does not begin with four digits gives time 0, the start of 1970.
    if (!JSDate_Digits(&p, 4, &year))
        return 0;
    // The chain stops at the first field that does not match, and the remaining ones keep their
    // defaults: "2020-05" is the first of May 2020 at midnight.
    if (JSDate_Field(&p, '-', 2, &month) && JSDate_Field(&p, '-', 2, &day) && JSDate_Field(&p, 'T', 2, &hours)
        && JSDate_Field(&p, ':', 2, &minutes) && JSDate_Field(&p, ':', 2, &seconds) && JSDate_Field(&p, ':', 3, &ms)
        && (*p == '+' || *p == '-')) {
        sign = *p == '-' ? -1 : 1;
        p++;
        if (JSDate_Digits(&p, 2, &offsetHours))
            JSDate_Field(&p, ':', 2, &offsetMinutes);
    }
    // Month numbers in text start at 1, while JSDate_MakeDay counts from 0.
    double t = JSDate_MakeDate(JSDate_MakeDay(year, month - 1, day), JSDate_MakeTime(hours, minutes, seconds, ms));
    return t + sign * (offsetHours * 3600000.0 + offsetMinutes * 60000.0);
}

// A year from 0 to 99 means 1900 + year.
static double JSDate_FullYear(double year)
{
    double y = std::floor(year);
    // NaN fails both comparisons and is returned as it came, for JSDate_MakeDay to reject.
    return y >= 0 && y <= 99 ? 1900 + y : year;
}

// The time value of components in args (year, month, date, hours, minutes, seconds, ms), each
// through the real argument conversion; date defaults to 1, the others to 0.
static double JSDate_FromComponents(int argc, RValue* args)
{
    double c[7] = {0, 0, 1, 0, 0, 0, 0};
    // Arguments beyond the seventh are ignored, and missing ones keep the defaults above.
    for (int i = 0; i < argc && i < 7; i++)
        c[i] = ZyGetReal(args, i);
    return JSDate_TimeClip(
        JSDate_MakeDate(JSDate_MakeDay(JSDate_FullYear(c[0]), c[1], c[2]), JSDate_MakeTime(c[3], c[4], c[5], c[6])));
}

static ZyObjectBase* JSDate_NewObject(double t)
{
    ZyObjectBase* date = JS_NewPlainObject();
    // The new object is not yet stored anywhere, so it is held while the property is added.
    GCContextScope keep(date);
    date->m_className = "Date";
    if (g_JSDatePrototype)
        date->m_prototype = g_JSDatePrototype;
    date->AddReal("[[PrimitiveValue]]", t, 0);
    return date;
}

int JS_Date_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args)
{
    (void)function, (void)self;
    double t;
    if (argc == 0) {
        t = JSDate_Now();
    } else if (argc == 1) {
        if (RValue_Kind(&args[0]) == VALUE_STRING)
            t = JSDate_Parse(args[0].str && args[0].str->text ? args[0].str->text : "");
        else
            t = ZyGetReal(args, 0); // one number is kept as it is, unclipped
    } else {
        t = JSDate_FromComponents(argc, args);
        // An exception while converting a component replaces the time with 0; the object is still
        // built, and the return code reports a found handler.
        if (JS_ExceptionActive)
            t = 0;
    }
    RValue_Release(out);
    out->obj = JSDate_NewObject(t);
    out->kind = VALUE_OBJECT;
    return JS_HandlerFound ? 2 : 0;
}

void F_JS_Date(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    RValue date = {{0}, 0, VALUE_UNDEFINED};
    // Called as a plain function, Date returns text: it constructs a date from the arguments and
    // converts that. A nonzero code means an exception is pending, so result stays as it was.
    if (JS_Date_Construct(nullptr, &date, reinterpret_cast<ZyObjectBase*>(self), argc, args) != 0)
        return;
    // The conversion can run script code, and the date is known only to this function meanwhile.
    GCContextScope keep(date.obj);
    RValue text = {{0}, 0, VALUE_UNDEFINED};
    int code = F_JS_ToString(&text, &date);
    if (code == JS_DONE) {
        RValue_Release(&result);
        // Ownership of the text passes to result, so it is not released here.
        result = text;
        return;
    }
    RValue_Release(&text);
    if (code == JS_FAILED)
        JS_ThrowTypeError("NoMessage");
}

static void JSDate_SetReal(RValue& result, double x)
{
    RValue_Release(&result);
    result.real = x;
    result.kind = VALUE_REAL;
}

void F_JS_Date_now(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other, (void)argc, (void)args;
    JSDate_SetReal(result, JSDate_Now());
}

void F_JS_Date_UTC(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    JSDate_SetReal(result, JSDate_FromComponents(argc, args));
}

void F_JS_Date_parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    // This text is a new allocation owned here, and it must outlive the parse that reads it.
    char* text = argc > 0 ? RValue_ToNewText(&args[0]) : nullptr;
    double t = JSDate_Parse(text ? text : "");
    MemoryManager::Free(text);
    JSDate_SetReal(result, t);
}

void F_JS_Date_toISOString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other, (void)argc, (void)args;
    auto* object = reinterpret_cast<ZyObjectBase*>(self);
    // The cell stays unset when there is no self object, which ends in the range error below.
    RValue cell = {{0}, 0, VALUE_UNSET};
    if (object)
        PropertyHooks_GetOwnProperty(object, &cell, "[[PrimitiveValue]]");
    // NaN fails the limit test, so a cell of another kind is rejected along with times out of
    // range.
    double t = NumberConvert_NotANumber();
    switch (RValue_Kind(&cell)) {
    case VALUE_REAL:
    case VALUE_BOOL: t = cell.real; break;
    case VALUE_INT32: t = cell.v32; break;
    case VALUE_INT64: t = double(cell.v64); break;
    default: break;
    }
    // Beyond the limit the year would not fit the text, and NaN has no date at all.
    if (!(std::fabs(t) <= DATE_TIME_LIMIT)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    char text[64];
    // Flooring before each remainder keeps times before 1970 right: t = -1 gives
    // 1969-12-31T23:59:59.999Z. The month counts from 0 and needs the added 1.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(JSDate_YearFromTime(t)),
                  JSDate_MonthFromTime(t) + 1, JSDate_DateFromTime(t), int(JSDate_Mod(std::floor(t / 3600000.0), 24)),
                  int(JSDate_Mod(std::floor(t / 60000.0), 60)), int(JSDate_Mod(std::floor(t / 1000.0), 60)),
                  int(JSDate_Mod(std::floor(t), 1000)));
    RValue_Release(&result);
    RValue_InitString(&result, text);
}

ZyObjectBase* JS_NewDateConstructor()
{
    auto* constructor = static_cast<CScriptRef*>(JS_NewBuiltinFunction(F_JS_Date, 7, true));
    // The two uses of Date part here: a plain call runs F_JS_Date and returns text, while
    // construction runs JS_Date_Construct and returns an object.
    constructor->m_constructHandler = JS_Date_Construct;
    // Creating the three functions allocates, so the constructor is held until it is returned.
    GCContextScope keep(constructor);
    constructor->AddObject("now", JS_NewBuiltinFunction(F_JS_Date_now, 0, false), 0);
    constructor->AddObject("UTC", JS_NewBuiltinFunction(F_JS_Date_UTC, 7, false), 0);
    constructor->AddObject("parse", JS_NewBuiltinFunction(F_JS_Date_parse, 0, false), 0);
    return constructor;
}

// The names JS_Date_InstallMethods puts on the prototype. A new method needs an entry here as well
// as a function chosen in that loop.
static const char* const s_DateMethods[] = {
    "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
    "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
    "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
    "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime", "setMilliseconds",
    "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes", "setHours",
    "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear", "setUTCFullYear",
    "toUTCString", "toISOString", "toJSON",
};

void JS_Date_InstallMethods(ZyObjectBase* prototype)
{
    // Each pass creates a function object, so the prototype is held for the whole loop.
    GCContextScope keep(prototype);
    for (const char* name : s_DateMethods) {
        // The first-letter test spares most names that do not begin with t the full comparison.
        bool iso = name[0] == 't' && std::string_view(name) == "toISOString";
        prototype->AddObject(name, JS_NewBuiltinFunction(iso ? F_JS_Date_toISOString : JS_Unimplemented, 0, false),
                             6);
    }
}
