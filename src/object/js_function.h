// The Function constructor and the methods of Function.prototype: toString, apply, call and bind.
#pragma once

struct RValue;
class CInstance;
class ZyObjectBase;

// The most values apply passes: a longer argument list throws a RangeError "NoMessage".
inline constexpr int JS_APPLY_ARGUMENT_LIMIT = 65536;

// Function.prototype's own call: the result becomes undefined.
void F_JS_FunctionPrototype(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// `Function` called: makes nothing and leaves the result as it is.
void F_JS_Function(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// `Function` constructed: the same. 0.
int JS_Function_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);

// "function <script name>() {}", or "function <native address>() {}"; a TypeError "NoMessage" for
// a self whose class is not "Function".
void F_JS_Function_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (this value, argument list): calls self with the list's elements 0 .. "length" - 1.
void F_JS_Function_apply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (this value, arguments...): calls self with the rest.
void F_JS_Function_call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (this value, arguments...): a function that calls self with that this value and those arguments
// in front of its own.
void F_JS_Function_bind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
