// Extension function lookups over the loaded packages.
#include "runner/extension.h"

// No package is loaded, so there is no constant to define.
bool Extension_Prepare()
{
    return true;
}

// No extension packages are loaded yet (the game file's EXTN chunk is not read), so no name and no id
// is known.
int32_t Extension_FindFunctionId(const char* name)
{
    (void)name;
    return -1;
}

int32_t Extension_GetArgCount(int32_t id)
{
    (void)id;
    return -100;
}

bool Extension_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
