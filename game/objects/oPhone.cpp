// The object oPhone: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oPhone_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oPhone's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oPhone_Create_0)
{
    GAME_FRAME();
}

// least real: oPhone's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oPhone_Step_0)
{
    GAME_FRAME();
}
