// Accessor pairs (object kind 2): cell 0 the getter, cell 1 the setter, each a function object.
#pragma once

struct RValue;
class ZyObjectBase;

// Nothing unless accessor holds an accessor pair; an unset getter makes out undefined.
void JS_CallAccessorGetter(ZyObjectBase* self, RValue* out, const RValue* accessor);
// Nothing unless holder holds an accessor pair; a pair without a setter leaves the holder undefined.
void JS_CallAccessorSetter(ZyObjectBase* self, const RValue* value, RValue* holder);
