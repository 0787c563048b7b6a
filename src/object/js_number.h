// Boolean and Number called as functions, and the methods of their prototypes.
#pragma once

// Declares the natives behind Boolean and Number, which share one calling form: self is the object
// a method was called on, args holds argc values, and the answer replaces result. A failed call
// raises a script exception instead of returning a code.
struct RValue;
class CInstance;

void F_JS_Boolean(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Boolean_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Boolean_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_JS_Number(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Number_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Number_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Number_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// This method and the two below test for a primitive value on self, not for the class "Number".
void F_JS_Number_toFixed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Number_toExponential(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Number_toPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The most characters "toString" with a radix writes.
constexpr int JS_RADIX_TEXT_LIMIT = 1280;
