// The object oEnding_Shake: holds the camera's shake at 5 while its `do_it` is 1 and at 0 otherwise,
// renewing it every step against the camera's own decay.
#include "game/game_code.h"

namespace {
constexpr double SHAKE_AMPLITUDE = 5;
}

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnding_Shake_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oEnding_Shake_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_do_it, 0);
}

GAME_FUNCTION(qsl_Object_oEnding_Shake_Step_0)
{
    GAME_FRAME();
    GameValue doIt, one(1.0);
    Game_GetSelf(self, g_var_do_it, doIt);
    GameValue shake(CompiledCode_Compare(&doIt.v, &one.v) == 0 ? SHAKE_AMPLITUDE : 0.0);
    // Every camera, and none without one: no error.
    Variable_SetOnTarget(OBJECT_oCamera, g_var_shake.id, ARRAY_INDEX_NONE, &shake.v);
}
