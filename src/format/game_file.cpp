// The loaded game file and its options file, before any is read.
#include "format/game_file.h"

uint8_t* g_GameFileData;
int64_t g_GameFileSize;
IniFile* g_OptionsIni;
char* g_IniDisplayName;
