// The object oEnding_Shake: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnding_Shake_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oEnding_Shake's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnding_Shake_Create_0)
{
    GAME_FRAME();
}

// least real: oEnding_Shake's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnding_Shake_Step_0)
{
    GAME_FRAME();
}
