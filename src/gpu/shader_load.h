// The shader table's reader of the "SHDR" chunk.
#pragma once

struct GameReader;

bool SHDR_Load(GameReader* reader);
