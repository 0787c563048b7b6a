// The "SHDR" chunk: taken, not read yet.
#include "gpu/shader_load.h"

bool SHDR_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
