// Accessor pairs (object kind 2): cell 0 the getter, cell 1 the setter, each a function object.
#pragma once

#include "core/script_ref.h"
#include "script/builtin_variable.h"

struct RValue;
class ZyObjectBase;

// A new pair with both halves absent (unset).
ZyObjectBase* JS_NewAccessorPair();
// A function object over a builtin-variable getter or setter, kept in its "[[Call_Cpp_Builtin]]"
// (a pointer, attributes 0): no prototype, class name or hooks; constructible; "length" as given.
ZyObjectBase* JS_NewCppBuiltinFunction(void* accessor, int length);
// A pair whose halves (those given) call builtin-variable accessors.
ZyObjectBase* JS_NewNativeAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// A pair whose halves (those given) are builtin-form natives, "length" 0 each.
ZyObjectBase* JS_NewBuiltinAccessor(ZyBuiltinFunction getter, ZyBuiltinFunction setter);
// Nothing unless accessor holds an accessor pair; an unset getter makes out undefined. The getter
// runs with self as self and other (a builtin-variable getter with array index 0); its bound self
// is not applied.
void JS_CallAccessorGetter(ZyObjectBase* self, RValue* out, const RValue* accessor);
// Nothing unless holder holds an accessor pair with a setter; the holder is never changed.
void JS_CallAccessorSetter(ZyObjectBase* self, const RValue* value, const RValue* holder);
