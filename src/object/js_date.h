// Date objects: time values in milliseconds since 1970 (UTC, no time zones), the date arithmetic,
// the Date constructor with now, UTC and parse, and toISOString.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class ZyObjectBase;

// Date.prototype, the prototype of every new Date; null until the prototype set-up makes it.
extern ZyObjectBase* g_JSDatePrototype;

constexpr double DATE_MS_PER_DAY = 86400000.0;
constexpr double DATE_TIME_LIMIT = 8.64e15;

// The date arithmetic of the script-object runtime; mod is floored.
double JSDate_Day(double t);
double JSDate_DayFromYear(double year);
double JSDate_TimeFromYear(double year);
// Closed form: the estimate from the mean year, corrected by whole years. t finite.
double JSDate_YearFromTime(double t);
bool JSDate_InLeapYear(double t);
int JSDate_MonthFromTime(double t);
int JSDate_DateFromTime(double t);
double JSDate_MakeTime(double hours, double minutes, double seconds, double ms);
double JSDate_MakeDay(double year, double month, double date);
double JSDate_MakeDate(double day, double time);
double JSDate_TimeClip(double t);
// The time value of "parse": "YYYY-MM-DDTHH:MM:SS:mmm+HH:MM", each field read only after all
// before it; missing fields keep their defaults, a text without four leading digits gives 0.
double JSDate_Parse(const char* text);
// The current time in whole seconds, times 1000.
double JSDate_Now();

// The construct callback of Date: out becomes a new Date object. 0, or 2 with an exception under way.
int JS_Date_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);
// Date called: ToString of a new Date object (which throws while Date.prototype.toString is unimplemented).
void F_JS_Date(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Date_now(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Date_UTC(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Date_parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "YYYY-MM-DDTHH:MM:SS.mmmZ" of self's "[[PrimitiveValue]]"; a RangeError "NoMessage" when there is
// none, or it is NaN or beyond 8.64e15 either way.
void F_JS_Date_toISOString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The Date constructor (length 7) with "now", "UTC" and "parse", attributes 0.
ZyObjectBase* JS_NewDateConstructor();
// Puts the 43 methods on Date.prototype, attributes 6, "length" 0: toISOString, the rest unimplemented.
void JS_Date_InstallMethods(ZyObjectBase* prototype);
