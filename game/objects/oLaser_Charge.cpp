// The object oLaser_Charge: the laser's charge indicator. It shows the last four steps of the
// cooldown, hides while a beam is on the screen and shows the charging sprite otherwise.
#include "game/objects/ship_launch.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oLaser_Charge_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oLaser_Charge_Step_0)
{
    GAME_FRAME();
    double counter = Game_GetObjectReal(OBJECT_oGame, g_var_laser_c);
    double length = Game_GetObjectReal(OBJECT_oGame, g_var_laser_c_m);
    double sprite = 117;
    if (Ship_Compare(counter, length - 4) >= 0)
        sprite = 121;
    else if (Game_CallReal(self, other, g_fn_instance_exists, {OBJECT_oLaser}) != 0)
        sprite = -1;
    Game_SetSelfReal(self, g_var_sprite_index, sprite);
}
