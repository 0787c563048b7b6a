// Function objects: the callable test, the call over a function object's own fields, native function objects.
#pragma once

#include "core/gc.h"
#include "core/script_ref.h"
// g_JSFunctionPrototype, the prototype of function and method objects: made while the game file's
// header is read, or by the script preparation as a "[[Method]]" object when nothing made it.
#include "core/well_known_objects.h"

class ZyObjectBase;
struct RValue;

// Function and method objects (CScriptRef) carry object kind 3.
bool JS_IsFunctionObject(const ZyObjectBase* object);
// True for a struct value holding a function object; kinds the object model does not handle raise
// "unhandled type for JS_IsCallable %d" and give false. Unset is silently false.
bool JS_IsCallable(const RValue* value);
// Calls the function object by its own fields: the call handler the script-object runtime installed
// (script functions, builtin-variable accessor halves; they run with self as other), else its native
// or compiled entry, with self on the collector's context stack. With applyBoundSelf a bound self
// replaces self. The handler's code, else 0; whether an exception propagated is the script-object
// runtime's to tell (JS_CallFunction).
int FunctionObject_Call(ZyObjectBase* function, ZyObjectBase* self, ZyObjectBase* other, RValue* out, int argc,
                  RValue* args, bool applyBoundSelf);
// A function object over a builtin-form native: prototype Function.prototype, class "Function",
// default hooks, "length" (attributes 0); not constructible.
ZyObjectBase* FunctionObject_NewNative(ZyBuiltinFunction native, int length);
// 1 when the function's instance prototype is on the value's prototype chain, 0 when not or the
// value is no object, 2 when the function has no instance prototype object.
int JS_OrdinaryHasInstance(ZyObjectBase* function, const RValue* value);
// The builtin-form "toString" of plain structs: "{ name : value, ... }"; a member that is a struct
// being written already gives the recursion warning, an accessor member its getter's value.
void JS_StructToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
