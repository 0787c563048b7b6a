// The builtins that create, copy, destroy and change instances, and the room and game requests.
#pragma once
#include <cstdint>

#include "instance/game_builtins.h"

GAME_BUILTIN(F_InstanceCreateDepth);
GAME_BUILTIN(F_InstanceCreateLayer);
GAME_BUILTIN(F_InstanceCopy);
GAME_BUILTIN(F_InstanceChange);
GAME_BUILTIN(F_InstanceDestroyBuiltin);
GAME_BUILTIN(F_PositionDestroy);
GAME_BUILTIN(F_PositionChange);
GAME_BUILTIN(F_InstanceIdGet);
GAME_BUILTIN(F_RoomGoto);
GAME_BUILTIN(F_RoomGotoPrevious);
GAME_BUILTIN(F_RoomGotoNext);
GAME_BUILTIN(F_RoomPrevious);
GAME_BUILTIN(F_RoomNext);
GAME_BUILTIN(F_RoomRestart);
GAME_BUILTIN(F_GameEndBuiltin);
GAME_BUILTIN(F_GameRestartBuiltin);

// Direct entries of the compiled game code: as instance_destroy, game_end and game_restart.
void F_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameEnd(int argc, RValue* args);
void F_GameRestart();
