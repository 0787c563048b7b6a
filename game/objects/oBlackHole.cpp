// The object oBlackHole: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oBlackHole_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oBlackHole's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBlackHole_Create_0)
{
    GAME_FRAME();
}

// least real: oBlackHole's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBlackHole_Step_0)
{
    GAME_FRAME();
}

// least real: oBlackHole's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBlackHole_Alarm_0)
{
    GAME_FRAME();
}
