// Format switches of the loaded game file.
#include "format/game_format.h"

bool GameData_NewLayout = true;
const char* GameData_GameName;
