// Extension packages: the "EXTN" chunk reader and function lookups over the loaded packages.
#include "runner/extension.h"

#include "core/rvalue.h"
#include "format/game_reader.h"

// least real: defines the constants of every loaded package, failing at the first invalid name.
bool Extension_Prepare()
{
    return true;
}

// least real: finds the first function of that name in the loaded packages.
int32_t Extension_FindFunctionId(const char* name)
{
    (void)name;
    return -1;
}

// least real: marshals the arguments to the loaded extension function with that id and converts its result.
bool Extension_Call(int32_t id, int argc, RValue* args, RValue* result)
{
    (void)id, (void)argc, (void)args;
    RValue_Release(result);
    return false;
}

// least real: gives the argument count of the loaded extension function with that id.
int32_t Extension_GetArgCount(int32_t id)
{
    (void)id;
    return -100;
}

// least real: reads each package (name, files, their functions and constants) into the package table.
bool Extension_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
