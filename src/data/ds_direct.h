// The ds entries compiled game code calls without the builtin table.
#pragma once
#include <cstdint>

struct RValue;

// With the grid checks on: a bad index raises, a cell outside logs, and the result is undefined.
// With them off nothing is reported, nothing outside the grid is touched and a refused read is undefined.
void F_DsGridGet(RValue* result, int32_t grid, int32_t x, int32_t y);
void F_DsGridSet(int32_t grid, int32_t x, int32_t y, const RValue* value);

// values[0] is the stack index; at least one value must follow.
void F_DsStackPush(int argc, RValue** values);
// The slot of the value removed, or a shared undefined value when empty; null for a bad index.
RValue* F_DsStackPop(int32_t stack);
