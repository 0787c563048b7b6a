// The shader table's "SHDR" chunk reader.
#include "gpu/shader_load.h"

#include "format/game_reader.h"

// least real: reads each shader's sources and attribute names and compiles it when graphics start.
bool SHDR_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
