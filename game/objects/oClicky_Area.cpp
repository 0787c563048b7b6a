// The object oClicky_Area: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oClicky_Area_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oClicky_Area's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oClicky_Area_Step_0)
{
    GAME_FRAME();
}
