// The object oAutoBullet: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oAutoBullet_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oAutoBullet's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oAutoBullet_Create_0)
{
    GAME_FRAME();
}

// least real: oAutoBullet's Other 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oAutoBullet_Other_0)
{
    GAME_FRAME();
}
