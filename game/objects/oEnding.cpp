// The object oEnding: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnding_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oEnding's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnding_Create_0)
{
    GAME_FRAME();
}

// least real: oEnding's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnding_Step_0)
{
    GAME_FRAME();
}
