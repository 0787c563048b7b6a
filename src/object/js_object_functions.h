// The Object constructor, the functions on it and the methods of Object.prototype.
#pragma once

struct RValue;
class CInstance;
class ZyObjectBase;

// `Object` called: the value as an object, or a new plain object for none, undefined and null.
void F_JS_Object(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// `Object` constructed: numbers (int64 too), strings and bools wrapped, objects as they are, else a
// new plain object. 0.
int JS_Object_Construct(ZyObjectBase* function, RValue* out, ZyObjectBase* self, int argc, RValue* args);

void F_JS_Object_getPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_getOwnPropertyDescriptor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_getOwnPropertyNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_defineProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_defineProperties(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_seal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_freeze(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_preventExtensions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_isSealed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_isFrozen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_isExtensible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_keys(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Object.prototype's methods, on self.
void F_JS_ObjectPrototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ObjectPrototype_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ObjectPrototype_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ObjectPrototype_hasOwnProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ObjectPrototype_isPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The real 1 or 0, where the others give bools.
void F_JS_ObjectPrototype_propertyIsEnumerable(RValue& result, CInstance* self, CInstance* other, int argc,
                                               RValue* args);
