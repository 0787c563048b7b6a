// The object oLaser: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oLaser_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oLaser's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oLaser_Create_0)
{
    GAME_FRAME();
}

// least real: oLaser's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oLaser_Alarm_0)
{
    GAME_FRAME();
}

// least real: oLaser's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oLaser_Step_0)
{
    GAME_FRAME();
}

// least real: oLaser's Other 7 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oLaser_Other_7)
{
    GAME_FRAME();
}
