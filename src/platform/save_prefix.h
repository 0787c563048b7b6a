// The save-area and bundle prefixes every file name is resolved against.
#pragma once

// "$HOME/.config/<game name>//", made, created as a directory and logged on first use, then kept;
// the empty text (and nothing kept) while HOME or the game's name is missing or empty.
const char* GetSavePrePend();
// Replaces the kept prefix (a copy is kept); null or "" forgets it, so the next use makes it again.
void SavePrePend_Set(const char* prefix);
// The read-only bundle beside the executable: "assets/".
const char* GetAssetsPrefix();
