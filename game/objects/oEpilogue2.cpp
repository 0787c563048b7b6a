// The object oEpilogue2: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEpilogue2_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oEpilogue2's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEpilogue2_Create_0)
{
    GAME_FRAME();
}

// least real: oEpilogue2's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEpilogue2_Step_0)
{
    GAME_FRAME();
}
