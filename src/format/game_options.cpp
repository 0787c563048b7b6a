// The game options record the options chunk fills.
#include "format/game_header.h"

GameOptions g_GameOptions;
int32_t g_GameVersionMajor;
int32_t g_GameVersionMinor;
