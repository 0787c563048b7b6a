// The loaded game file, its format switches and the options file beside it, as every floor reads them.
#pragma once
#include <cstdint>

// GameData_NewFormat and GameData_ScriptObjects, which the ground floor reads too.
#include "core/run_state.h"

struct IniFile;

// The loaded game file, kept until GameFile_Release.
extern uint8_t* g_GameFileData;
extern int64_t g_GameFileSize;
// "options.ini" beside the game file, or null.
extern IniFile* g_OptionsIni;
// "DisplayName" of its "Linux" section (owned), or null.
extern char* g_IniDisplayName;

// True when the pointer lies in the loaded game-data image (its end included).
bool GameData_Contains(const void* pointer);
// The image the rooms and layers read in place; null forgets it.
void GameData_SetImage(const uint8_t* start, int64_t size);

// The header's layout flag: set for the newer code-record and variable-chunk layouts, which this
// system's game file uses; the header pass clears it for an older file.
extern bool GameData_NewLayout;
// The game's name from the header (the save area is named after it); null before the header pass.
extern const char* GameData_GameName;
