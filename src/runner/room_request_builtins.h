// The room and game request builtins, which ask the runner's loop for a room change, and their registration.
#pragma once

#include "instance/instance_setup.h"

GAME_BUILTIN(F_RoomGoto);
GAME_BUILTIN(F_RoomGotoPrevious);
GAME_BUILTIN(F_RoomGotoNext);
GAME_BUILTIN(F_RoomPrevious);
GAME_BUILTIN(F_RoomNext);
GAME_BUILTIN(F_RoomRestart);
GAME_BUILTIN(F_GameEndBuiltin);
GAME_BUILTIN(F_GameRestartBuiltin);

// Direct entries of the compiled game code: as game_end and game_restart.
void F_GameEnd(int argc, RValue* args);
void F_GameRestart();

// room_goto to game_restart: the game family's rows between instance_activate_region and game_load.
void RoomRequest_RegisterFunctions();
