// Function objects: the callable test, calls of function values, native function objects.
#pragma once

#include "core/script_ref.h"

class ZyObjectBase;
struct RValue;

// The prototype of function and method objects; made while the game file's header is read, or by
// the script preparation when nothing made it. Null before.
extern ZyObjectBase* g_FunctionPrototype;

// Function and method objects (CScriptRef) carry object kind 3.
bool JS_IsFunctionObject(const ZyObjectBase* object);
// True for a struct value holding a function object; kinds the object model does not handle raise
// "unhandled type for JS_IsCallable %d" and give false.
bool JS_IsCallable(const RValue* value);
// Calls the function object with self (its bound self when it has one); 0 when done.
int JS_CallFunction(ZyObjectBase* self, ZyObjectBase* other, RValue* out, ZyObjectBase* function, int argc,
                    RValue* args);
// 1, touching nothing, when the value holds no function object; else JS_CallFunction with self as other.
int JS_CallIfFunction(ZyObjectBase* self, RValue* out, const RValue* value, int argc, RValue* args);
// A function object over a builtin-form native, with its "length" property.
ZyObjectBase* JS_NewBuiltinFunction(ZyBuiltinFunction native, int length, bool constructible);
// The builtin-form "toString" of plain structs.
void JS_StructToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
