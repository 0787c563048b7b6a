// The tag manager's "TAGS" chunk reader; not read yet.
#pragma once

struct GameReader;

bool TagManager_Load(GameReader* reader);
// Forgets everything kept from the chunk (which points into the game image); runs before the image is
// freed. The chunk is not read yet, so nothing is kept.
void TagManager_Free();
