// The object oTurretBullet_R: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oTurretBullet_R_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oTurretBullet_R's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oTurretBullet_R_Create_0)
{
    GAME_FRAME();
}

// least real: oTurretBullet_R's Other 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oTurretBullet_R_Other_0)
{
    GAME_FRAME();
}
