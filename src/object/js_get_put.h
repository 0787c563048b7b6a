// Property get and put by name: getters and setters called, writability and extensibility honoured.
#pragma once

struct RValue;
class ZyObjectBase;

// out gets the property's value (a data cell raw, an accessor's getter result); unset when none.
void JS_Get(ZyObjectBase* object, RValue* out, const char* name);
bool JS_CanPut(ZyObjectBase* object, const char* name);
// Stores the value; a refused store throws a TypeError "NoMessage" when throwOnReject is set.
void JS_Put(ZyObjectBase* object, const RValue* value, const char* name, bool throwOnReject);
// Index names go to the element store of an Array, other names are defined (throw clear).
void JS_Array_PutIndexed(ZyObjectBase* array, RValue* descriptor, const char* name);
// Index names below the element store's length replace that element; the rest are defined.
void JS_Arguments_PutIndexed(ZyObjectBase* arguments, RValue* descriptor, const char* name);
