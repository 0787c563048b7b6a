// The builtin function table: one row per native function that game code calls by name, used by index.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

// A FunctionIndex names any callable thing by range.
constexpr int32_t FUNCTION_INDEX_NONE = -1;
constexpr int32_t FUNCTION_INDEX_SCRIPT = 100000;
constexpr int32_t FUNCTION_INDEX_EXTENSION = 500000;

// Extension functions share the index space from FUNCTION_INDEX_EXTENSION on; the extension packages
// (extension/extension.cpp) answer for them, and the interpreter calls them as it calls a builtin.
// Id of the first function of that name with a usable id (earlier packages first), or -1.
int32_t Extension_FindFunctionId(const char* name);
// Argument count of the function with that id, or -100 when no package has it.
int32_t Extension_GetArgCount(int32_t id);
// Calls extension function `id` with argc contiguous arguments; false, the result untouched, when the
// id is outside the tables or not bound. result is always written otherwise.
bool Extension_Call(int32_t id, int argc, RValue* args, RValue* result);

struct BuiltinFunctionTable {
    BuiltinFunctionRecord* rows;
    int32_t count;
    int32_t capacity;
};

// Rows are read directly by the call paths; a row pointer is valid until the next registration.
extern BuiltinFunctionTable g_BuiltinFunctions;

// `flag` is accepted and not kept. Names of 64 characters or more are cut to 63 and logged.
void Code_Function_Add(const char* name, BuiltinFunction function, int argCount, bool flag);
void Code_Function_Replace(const char* name, BuiltinFunction function);
// Gives the earliest row of that name, when it hands its arguments on, an entry taking the caller's
// pointers (BuiltinFunctionRecord::handOn); other rows stay as they are.
void Code_Function_SetHandOn(const char* name, BuiltinHandOnFunction function);
// Scripts first, then extension functions, then the earliest builtin row of that name.
bool Code_Function_Find(const char* name, int32_t* index);
// Writes the outputs only for a builtin row; any output may be null.
void Function_GetInfo(int32_t index, const BuiltinFunctionRecord** record, BuiltinFunction* function,
                      int32_t* argCount);
int32_t Code_Function_Count();
// -100 for negative indices and indices beyond the table, -1 for scripts, the extension's count from 500000.
int32_t Code_Function_GetArgCount(int32_t index);
void Code_Function_Free();
