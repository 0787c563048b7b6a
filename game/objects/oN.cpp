// The object oN: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oN_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oN's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oN_Create_0)
{
    GAME_FRAME();
}
