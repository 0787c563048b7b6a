// The object oShip: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShip_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oShip's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_Create_0)
{
    GAME_FRAME();
}

// least real: oShip's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_Step_0)
{
    GAME_FRAME();
}

// least real: oShip's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_Other_10)
{
    GAME_FRAME();
}

// least real: oShip's Other 11 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_Other_11)
{
    GAME_FRAME();
}

// least real: oShip's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShip_Draw_64)
{
    GAME_FRAME();
}
