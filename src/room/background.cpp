// The "BGND" chunk: taken, not read yet.
#include "room/background.h"

void Background_Free() {}

bool Background_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
