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
// A String object holding the string value.
ZyObjectBase* JS_NewStringObject(const RValue* text);
