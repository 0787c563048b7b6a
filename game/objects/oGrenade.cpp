// The object oGrenade: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oGrenade_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oGrenade's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oGrenade_Create_0)
{
    GAME_FRAME();
}

// least real: oGrenade's Other 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oGrenade_Other_0)
{
    GAME_FRAME();
}
