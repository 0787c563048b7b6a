// The builtins that create, copy, destroy and change instances.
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

// A direct entry of the compiled game code: as instance_destroy.
void F_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue* args);
