// Wrapper objects of numbers, bools and strings, which keep their value in "[[PrimitiveValue]]".
#pragma once

struct RValue;
class ZyObjectBase;

// The wrappers' prototypes; null until the prototype set-up (or a test) sets them.
extern ZyObjectBase* g_JSNumberPrototype;
extern ZyObjectBase* g_JSBooleanPrototype;
extern ZyObjectBase* g_JSStringPrototype;

// Plain objects of class "Number" and "Boolean" holding the value (real, bool) with attributes 0.
ZyObjectBase* JS_NewNumberObject(double x);
ZyObjectBase* JS_NewBooleanObject(bool b);
// A String object of the string value (js_string.cpp): its UTF-16 copy, one index property per
// unit and "length".
ZyObjectBase* JS_NewStringObject(const RValue* text);

// Constructing Boolean: out becomes a Boolean object of ToBoolean of argument 0 (false without
// one), whose instance-prototype cell holds an object naming it as "constructor". 0.
int JS_Boolean_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);
// Constructing Number: out becomes a Number object of ToNumber of argument 0 (0 without one). 0.
int JS_Number_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);
