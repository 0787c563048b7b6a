// CallBuiltinByIndex: compiled code's road to a builtin, a script or an error by function index.
#pragma once
#include <cstdint>

#include "script/builtin_table.h"

// args: argc pointers to the caller's values, which keep their counts. result is released first.
// A builtin row or a script id (100000 + n) is called; any other index raises an error.
RValue& CallBuiltinByIndex(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index, RValue** args);
