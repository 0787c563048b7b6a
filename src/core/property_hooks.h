// The object model's property hooks and the read along the prototype chain.
#pragma once

class ZyObjectBase;
struct RValue;

// Default GetOwn hook: out becomes the own map's cell for the name, raw, or keeps the unset kind.
void JS_GetOwnPropertyDefault(ZyObjectBase* object, RValue* out, const char* name);
// The property found along the prototype chain through each object's nearest hook; unset when none.
void JS_GetProperty(ZyObjectBase* object, RValue* out, const char* name);
// Default Delete hook: out becomes a bool, true unless the property is not configurable.
void JS_DeletePropertyDefault(ZyObjectBase* object, RValue* out, const char* name, bool strict);
// Default DefineOwn hook: 1 done, 0 rejected (2 when a throw was asked for).
int JS_DefineOwnPropertyDefault(ZyObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject);
