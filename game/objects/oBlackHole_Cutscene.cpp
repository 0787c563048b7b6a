// The object oBlackHole_Cutscene: a black hole that spins for 100 steps and is gone.
#include "game/game_targets.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_Create_0)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_alarm_set, {0, 100});
}

// A whole turn in 36 steps.
GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_Step_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_image_angle, Game_GetSelfReal(self, g_var_image_angle) + 10);
}

GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_Alarm_0)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_instance_destroy);
}
