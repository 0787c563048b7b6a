// The object oSupportStrike_Explosion: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oSupportStrike_Explosion's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_Create_0)
{
    GAME_FRAME();
}

// least real: oSupportStrike_Explosion's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_Step_0)
{
    GAME_FRAME();
}

// least real: oSupportStrike_Explosion's Other 7 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_Other_7)
{
    GAME_FRAME();
}
