// Argument routines the platform-service builtins share: a 64-bit argument and the check of argument count
// and kinds.
#pragma once
#include <cstdint>

struct RValue;

// The i-th argument as a 64-bit integer.
int64_t Builtin_GetInt64(const RValue* args, int index);
// True when count is expected and each argument has the kind given for it in order (the kinds follow
// expected as unsigned ints); otherwise raises "Illegal argument count" or "Illegal argument type" and
// answers false.
bool Builtin_CheckArgumentKinds(int count, const RValue* args, int expected, ...);
