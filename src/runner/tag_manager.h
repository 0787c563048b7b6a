// The tag manager's "TAGS" chunk reader.
#pragma once

struct GameReader;

bool TagManager_Load(GameReader* reader);
// Forgets everything kept from the chunk (which points into the game image); runs before the image is
// freed.
void TagManager_Free();
