// The saved-game builtins of the game family, over the runner's saves, and their registration.
#pragma once

#include "instance/instance_setup.h"

GAME_BUILTIN(F_GameSave);
GAME_BUILTIN(F_GameLoad);
GAME_BUILTIN(F_GameSaveBuffer);
GAME_BUILTIN(F_GameLoadBuffer);

// game_load, game_save, game_save_buffer and game_load_buffer: the game family's rows between
// game_restart and transition_define.
void SaveGame_RegisterFunctions();
