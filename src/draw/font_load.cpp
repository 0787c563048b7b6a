// The "FONT" chunk: taken, not read yet.
#include "draw/font_load.h"

void Font_Init() {}

bool Font_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
