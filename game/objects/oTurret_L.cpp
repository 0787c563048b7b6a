// The object oTurret_L: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oTurret_L_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oTurret_L's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oTurret_L_Create_0)
{
    GAME_FRAME();
}

// least real: oTurret_L's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oTurret_L_Step_0)
{
    GAME_FRAME();
}

// least real: oTurret_L's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oTurret_L_Other_10)
{
    GAME_FRAME();
}
