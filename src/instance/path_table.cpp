// The "PATH" chunk: taken, not read yet.
#include "instance/path_table.h"

void Path_Free() {}

bool Path_LoadChunk(GameReader* reader)
{
    (void)reader;
    return true;
}
