// The running script's arguments, read by the builtin variables argument, argument0... and argument_count.
#pragma once
#include <cstdint>

struct RValue;

extern RValue* g_ArgumentValues;
extern int32_t g_ArgumentCount;
// The byte behind argument_relative; event handlers run with it clear.
extern bool g_ArgumentRelative;
