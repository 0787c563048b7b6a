// The object oTurret_L: the left turret. It glides 1 pixel a step to its home beside the ship,
// fires at the enemy spawn point whenever the controller raises `fire`, and ends in an explosion
// once its level is back at 0.
#include "game/objects/turret.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oTurret_L_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oTurret_L_Create_0)
{
    GAME_FRAME();
    Turret_Create(self, -13, 448);
}

GAME_FUNCTION(qsl_Object_oTurret_L_Step_0)
{
    GAME_FRAME();
    Turret_Step(self, other, g_var_turret_l);
}

// User event 0: one bullet from just above the turret towards the enemy spawn point.
GAME_FUNCTION(qsl_Object_oTurret_L_Other_10)
{
    GAME_FRAME();
    Turret_Fire(self, other, OBJECT_oTurret_L, OBJECT_oTurretBullet_L, 2);
}
