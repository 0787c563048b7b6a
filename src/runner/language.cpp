// The "LANG" chunk: taken, not read yet.
#include "runner/language.h"

bool Language_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

void Language_Free()
{
}
