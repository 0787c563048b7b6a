// Extension functions as seen by the function lookup: ids by name and argument counts.
#pragma once
#include <cstdint>

// Defines the constants of every loaded package; false at the first invalid name.
bool Extension_Prepare();

// Id of the first extension function of that name, or -1.
int32_t Extension_FindFunctionId(const char* name);
// Argument count of the extension function with that id, or -100 when no package has it.
int32_t Extension_GetArgCount(int32_t id);

struct RValue;
// Calls extension function `id` with argc contiguous arguments; false when it could not be called.
// result is set either way.
bool Extension_Call(int32_t id, int argc, RValue* args, RValue* result);

struct GameReader;
// Reads the "EXTN" chunk into the package table.
bool Extension_Load(GameReader* reader);
