// The font table's reader of the "FONT" chunk.
#pragma once

struct GameReader;

void Font_Init();
bool Font_Load(GameReader* reader);
