// The object oLaser_Charge: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oLaser_Charge_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oLaser_Charge's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oLaser_Charge_Step_0)
{
    GAME_FRAME();
}
