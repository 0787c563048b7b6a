// Conversions of values by the script-object rules, and the throws of native code.
#pragma once
#include <cstdint>

struct RValue;

// Completion codes of the script-object runtime.
enum JSCompletion : int {
    JS_DONE = 0,
    JS_FAILED = 1,
    JS_THROWN = 2,
};

// Hints are kind numbers: 1 string; 0, 7 and 10 number; anything else none.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint);
bool JS_ToBoolean(const RValue* value);
// out becomes a real holding the integer; a failed number conversion's code is returned.
int F_JS_ToInt32(RValue* out, const RValue* value);
int F_JS_ToUint32(RValue* out, const RValue* value);
// The rules of ToInt32 and ToUint32 on a double: NaN and the infinities give 0, magnitudes from 2^63 too.
int32_t JS_DoubleToInt32(double x);
uint32_t JS_DoubleToUint32(double x);
// out (holding nothing) becomes a new string value.
int F_JS_ToString(RValue* out, const RValue* value);
// The script text of a number: "NaN", "Infinity", "0" for both zeros, else the shortest round-trip
// digits, exponential below 1e-6 and from 1e21. buffer holds at least 40 bytes.
const char* JS_NumberText(double x, char* buffer);
// Numbers, strings and bools become wrapper objects, objects stay; 1 for undefined and null.
int F_JS_ToObject(RValue* out, const RValue* value);
bool JS_IsNonFinite(double x);

// With the script-object option clear, a runtime error with the message; else a TypeError object
// is thrown. Both return: the caller passes code 2 on.
void JS_ThrowTypeError(const char* message);
// A ReferenceError object, whatever the option.
void JS_ThrowReferenceError(const char* message);
