// Error objects and error kinds: the error maker, the kinds' prototypes and constructors, toString.
#pragma once

struct RValue;
class CInstance;
class ZyObjectBase;

// Each kind's prototype; null until the prototype set-up (or a test) defines the kind.
extern ZyObjectBase* g_JSErrorPrototype;
extern ZyObjectBase* g_JSEvalErrorPrototype;
extern ZyObjectBase* g_JSRangeErrorPrototype;
extern ZyObjectBase* g_JSReferenceErrorPrototype;
extern ZyObjectBase* g_JSSyntaxErrorPrototype;
extern ZyObjectBase* g_JSTypeErrorPrototype;
extern ZyObjectBase* g_JSURIErrorPrototype;

// result (released first) becomes an error of class "Error" with the kind's prototype (none when
// null) and "message" (the text of args[0], else empty), "name" and "callstack", each attributes 0.
void JS_NewErrorObject(const char* kindName, ZyObjectBase* prototype, RValue* result, int argc, RValue* args);
// The kind's prototype (class "[[Error]]", stored in *holder) and its constructor, which is returned.
ZyObjectBase* JS_DefineErrorKind(const char* kindName,
                                 void (*constructor)(RValue&, CInstance*, CInstance*, int, RValue*),
                                 ZyObjectBase** holder, ZyObjectBase* parentPrototype);
// Defines the seven kinds in order under their parents (Object.prototype for "Error").
void JS_DefineErrorKinds();

// The "toString" of every error prototype.
void F_JS_Error_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The constructors, as call and as construct.
void F_JS_Error(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_EvalError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_RangeError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ReferenceError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_SyntaxError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TypeError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_URIError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
