// The save-area and bundle prefixes every file name is resolved against.
#pragma once
#include <cstddef>

// The longest game name kept for the save area's directory, in bytes.
constexpr size_t SAVE_AREA_NAME_MAX = 128;

// The runner hands down the game's name from the header (null or "" for none). It is kept as one safe
// directory name: '/', '\\' and control bytes become '_', a leading '.' becomes '_' (so never "." or
// ".."), and it is cut to SAVE_AREA_NAME_MAX bytes on a character boundary. A different name forgets
// the kept prefix, so the next use makes it again.
void SaveArea_SetGameName(const char* name);
// With the sandbox off, names outside the save area are used as they are (the game's options say so).
void SaveArea_SetSandbox(bool on);
bool SaveArea_Sandboxed();

// "$HOME/.config/<game name>//", made, created as a directory and logged on first use, then kept;
// the empty text (and nothing kept) while HOME or the game's name is missing or empty. A HOME that is
// empty or names no existing folder is refused, told once on the console: see SaveArea_Refused.
const char* GetSavePrePend();
// True while HOME is refused: no name resolves into the save area, so nothing is read from it or written.
bool SaveArea_Refused();
// Replaces the kept prefix (a copy is kept); null or "" forgets it, so the next use makes it again.
void SavePrePend_Set(const char* prefix);
// The read-only bundle beside the executable: "assets/".
const char* GetAssetsPrefix();
