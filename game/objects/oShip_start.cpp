// The object oShip_start: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShip_start_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oShip_start's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_start_Create_0)
{
    GAME_FRAME();
}

// least real: oShip_start's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_start_Step_0)
{
    GAME_FRAME();
}

// least real: oShip_start's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_start_Draw_64)
{
    GAME_FRAME();
}
