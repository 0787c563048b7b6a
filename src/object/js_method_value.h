// Method values of function indices: builtins by row, scripts by id.
#pragma once
#include <cstdint>

struct RValue;

// out (holding nothing) becomes an unbound method value calling the builtin row or script id n,
// as the builtin "method" makes it; undefined when n names nothing.
void JS_MethodOfFunctionIndex(RValue* out, int32_t n);
