// Method values and plain structs: value initialisers, "[[Method]]" static objects and script statics.
#pragma once
#include <cstdint>

#include "core/object_base.h"

struct RValue;
class CInstance;

// value becomes kind 6 holding a new plain struct sized for the user instance variables; its old
// content is not released and its flags are left as they were.
void RValue_InitStruct(RValue* value);
// value becomes kind 6 holding a new CScriptRef with every own field empty; its old content is not released.
void RValue_InitScriptRef(RValue* value);
// A method of `function`, bound to self when self is not null. A function that a script runs shares
// that script's static object (made once, then named after the script) and marks a constructor
// when the script's code index has its top bit set.
void RValue_InitMethod(RValue* value, ZyAccessorFunction function, CInstance* self);
// A new rooted "[[Method]]" object; the class name is not fixed, so a later SetClassName names it.
ZyObjectBase* Method_Create();
// Null below 100000; else the static object of script id - 100000, or of the first live code unit
// whose index + 100000 is id, made on first use; null when neither exists.
ZyObjectBase* Script_GetStatics(int32_t id);
