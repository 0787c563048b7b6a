// The language table's "LANG" chunk reader.
#pragma once

struct GameReader;

bool Language_Load(GameReader* reader);
// Forgets everything kept from the chunk (which points into the game image); runs before the image is
// freed.
void Language_Free();
