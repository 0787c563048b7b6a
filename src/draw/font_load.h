// The font table's reader of the "FONT" chunk; fonts are not read yet.
#pragma once

struct GameReader;

void Font_Init();
// Takes the chunk and reads nothing until fonts are built.
bool Font_Load(GameReader* reader);
