// The object oTurretBullet_R: the right turret's bullet. It flies as fired and ends at the enemy
// (the enemy's collision) or outside the room.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oTurretBullet_R_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The turret gives speed and direction; nothing is left to set here.
GAME_FUNCTION(qsl_Object_oTurretBullet_R_Create_0)
{
    GAME_FRAME();
}

// Outside the room: a shot that missed is gone.
GAME_FUNCTION(qsl_Object_oTurretBullet_R_Other_0)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_instance_destroy);
}
