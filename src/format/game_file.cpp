// The loaded game file and its options file, before any is read.
#include "format/game_file.h"

uint8_t* g_GameFileData;
int64_t g_GameFileSize;
IniFile* g_OptionsIni;
char* g_IniDisplayName;

static const uint8_t* s_imageStart;
static int64_t s_imageSize;

bool GameData_Contains(const void* pointer)
{
    auto* p = static_cast<const uint8_t*>(pointer);
    return s_imageStart && p >= s_imageStart && p <= s_imageStart + s_imageSize;
}

void GameData_SetImage(const uint8_t* start, int64_t size)
{
    s_imageStart = start;
    s_imageSize = start ? size : 0;
}
