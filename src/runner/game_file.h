// Locating and reading the game file, its "options.ini" and its ".zydebug" debug-info file.
#pragma once
#include <cstdint>

#include "format/game_file.h"

// Finds the game file named by "-game" (bundle first, then the save area), reads options.ini and the
// debug-info file beside it and the whole game file. Returns 0; ends the process with status 1 when
// there is no name or the file cannot be read.
int RunnerLoadGame();
// The debug-info path of a game path: its file name's last '.' and what follows replaced by
// ".zydebug". A new memory-manager text, or null when the file name has no '.'.
char* GameFile_DebugInfoPath(const char* path);
// Applies the "Linux" section of an options file.
void GameFile_ReadLinuxSection(const IniFile* ini);
// Forgets the loaded game file, the options file and the debug-info file.
void GameFile_Release();
