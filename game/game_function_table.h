// The game-function table in code order, generated from data/game_functions.txt.
#pragma once
#include "runner/compiled_code.h"

extern GameFunctionEntry g_GameFunctions[];
extern const int32_t g_GameFunctionCount;
