// The font table's "FONT" chunk reader.
#include "draw/font_load.h"

#include "format/game_reader.h"

// least real: frees every font of the previous load and empties the font table.
void Font_Init() {}

// least real: reads each font (name, size, ranges, glyphs, texture item) into the font table.
bool Font_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
