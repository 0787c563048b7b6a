// The object oBullet: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oBullet_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oBullet's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBullet_Create_0)
{
    GAME_FRAME();
}

// least real: oBullet's Other 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBullet_Other_0)
{
    GAME_FRAME();
}
