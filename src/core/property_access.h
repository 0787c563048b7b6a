// Values read and written through property objects: a getter or setter stands in for a plain value.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class ZyObjectBase;

// True for a struct value whose object is a property object (object kind 4).
bool RValue_IsPropertyObject(const RValue* value);
// result gets the source's value, or what the source's getter yields for index i.
void RValue_CopyWithGetter(RValue* result, const RValue* source, CInstance* self, int32_t i);
// The target takes the source, or its setter receives (source, i).
void RValue_AssignWithSetter(RValue* target, const RValue* source, CInstance* self, int32_t i);
