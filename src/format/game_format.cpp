// Format switches of the loaded game file.
#include "format/game_format.h"

bool GameData_NewFormat;
bool GameData_NewLayout = true;
bool GameData_ScriptObjects;
const char* GameData_GameName;
