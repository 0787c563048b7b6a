// The object oLaser: the beam. It holds its full width for 120 steps, then narrows by 0.04 a step
// (its collision area with it) and ends once its width is below 0; the enemy takes its hits.
#include "game/objects/ship_launch.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oLaser_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oLaser_Create_0)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_alarm_set, {0, 120});
    Game_SetSelfReal(self, g_var_image_xscale, 1);
    Game_SetSelfReal(self, g_var_grow, 0);
}

GAME_FUNCTION(qsl_Object_oLaser_Alarm_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_grow, 1);
}

// The residue left after 25 narrowings counts as 0 under the runtime's comparison, so the beam ends
// in its 26th narrowing step.
GAME_FUNCTION(qsl_Object_oLaser_Step_0)
{
    GAME_FRAME();
    if (Ship_Compare(Game_GetSelfReal(self, g_var_grow), 1) == 0)
        Game_SetSelfReal(self, g_var_image_xscale, Game_GetSelfReal(self, g_var_image_xscale) - 0.04);
    if (Ship_Compare(Game_GetSelfReal(self, g_var_grow), 1) == 0 &&
        Ship_Compare(Game_GetSelfReal(self, g_var_image_xscale), 0) < 0)
        Game_CallDrop(self, other, g_fn_instance_destroy);
}

// Animation end: the opening animation gives way to the holding one, which then loops.
GAME_FUNCTION(qsl_Object_oLaser_Other_7)
{
    GAME_FRAME();
    if (Ship_Compare(Game_GetSelfReal(self, g_var_sprite_index), 113) == 0)
        Game_SetSelfReal(self, g_var_sprite_index, 52);
}
