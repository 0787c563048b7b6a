// Method values of compiled script functions, and the static objects of scripts and code units.
#pragma once
#include <cstdint>

#include "core/object_base.h"

struct RValue;
class CInstance;

// A method of `function`, bound to self when self is not null. A function that a script runs shares
// that script's static object (made once, then named after the script) and marks a constructor
// when the script's code index has its top bit set.
void RValue_InitMethod(RValue* value, ZyAccessorFunction function, CInstance* self);
// Null below 100000; else the static object of script id - 100000, or of the first live code unit
// whose index + 100000 is id, made on first use; null when neither exists.
ZyObjectBase* Script_GetStatics(int32_t id);
