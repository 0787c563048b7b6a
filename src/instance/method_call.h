// Calls of method values from compiled code, and the function a method value refers to.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// Calls the method value with argc argument pointers; the result is released first. A value that is
// not a method raises "argument is not a method, unable to call".
RValue& CallMethodValue(CInstance* self, CInstance* other, RValue& result, int argc, RValue* method, RValue** args);

// The direct form of method_get_index: the function index a method value refers to (scripts from
// 100000), -1 when none.
int32_t F_MethodGetIndex(const RValue* method);
