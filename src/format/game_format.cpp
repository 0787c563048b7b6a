// Format switches of the loaded game file.
#include "format/game_file.h"

bool GameData_NewLayout = true;
const char* GameData_GameName;
