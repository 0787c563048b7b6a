// Method values and plain structs: value initialisers and "[[Method]]" static objects.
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
// A new rooted "[[Method]]" object; the class name is not fixed, so a later SetClassName names it.
ZyObjectBase* Method_Create();
