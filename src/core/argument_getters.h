// Typed argument getters of builtins: each converts args[index] or raises a type error naming the builtin.
#pragma once
#include <cstdint>

struct RValue;

double ZyGetReal(const RValue* args, int index);
float ZyGetFloat(const RValue* args, int index);
int32_t ZyGetInt32(const RValue* args, int index);
uint32_t ZyGetUint32(const RValue* args, int index);
int64_t ZyGetInt64(const RValue* args, int index);
bool ZyGetBool(const RValue* args, int index);
int64_t ZyGetPtrOrInt(const RValue* args, int index);
void* ZyGetPtr(const RValue* args, int index);
// Texts made for non-string arguments live in the scratch area until its next reset.
const char* ZyGetString(const RValue* args, int index);
