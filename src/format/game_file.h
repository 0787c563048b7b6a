// The loaded game file and the options file beside it, as every floor reads them.
#pragma once
#include <cstdint>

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
