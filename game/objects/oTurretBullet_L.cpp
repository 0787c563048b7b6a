// The object oTurretBullet_L: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oTurretBullet_L_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oTurretBullet_L's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oTurretBullet_L_Create_0)
{
    GAME_FRAME();
}

// least real: oTurretBullet_L's Other 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oTurretBullet_L_Other_0)
{
    GAME_FRAME();
}
