// method, method_get_index and method_get_self: binding scripts and builtins to a self as method values,
// a self that a number names by its instance; and their rows.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetIndexBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The direct form of method_get_index: the function index a method value refers to (scripts from
// 100000), -1 when none.
int32_t F_MethodGetIndex(const RValue* method);

// method, method_get_index and method_get_self: the maths family's rows between zyAsm and is_method.
void MethodBuiltins_Register();
