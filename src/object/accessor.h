// Accessor pairs (object kind 2): cell 0 the getter, cell 1 the setter, each a function object.
#pragma once

struct RValue;
class ZyObjectBase;

// A new pair with both halves absent (unset).
ZyObjectBase* JS_NewAccessorPair();
// Nothing unless accessor holds an accessor pair; an unset getter makes out undefined. The getter
// runs with self as self and other; its bound self is not applied.
void JS_CallAccessorGetter(ZyObjectBase* self, RValue* out, const RValue* accessor);
// Nothing unless holder holds an accessor pair with a setter; the holder is never changed.
void JS_CallAccessorSetter(ZyObjectBase* self, const RValue* value, const RValue* holder);
