// The object oCamera: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oCamera_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oCamera's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oCamera_Create_0)
{
    GAME_FRAME();
}

// least real: oCamera's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oCamera_Alarm_0)
{
    GAME_FRAME();
}

// least real: oCamera's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oCamera_Step_0)
{
    GAME_FRAME();
}
