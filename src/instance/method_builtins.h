// method, method_get_index and method_get_self: binding scripts and builtins to a self as method values,
// a self that a number names by its instance.
#pragma once

struct RValue;
class CInstance;

void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetIndexBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
