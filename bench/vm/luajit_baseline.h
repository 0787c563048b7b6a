// LuaJIT's interpreter, with its compiler off, as a second baseline of the interpreter's benchmarks.
// Lua 5.4 is linked into the same program and exports the same function names, so LuaJIT is opened
// apart (its own symbols bound first) and reached only through this face.
#pragma once

struct LuaJitState;

// A state with the JIT compiler off and the C function sum_first_two(a, b, c) = a + b registered;
// null, with the reason on standard error, when the library cannot be opened.
LuaJitState* LuaJit_New();
void LuaJit_Close(LuaJitState* state);
// Loads and runs the chunk and answers the number it returns.
double LuaJit_Run(LuaJitState* state, const char* source);
