// The object oEnd: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnd_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oEnd's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnd_Create_0)
{
    GAME_FRAME();
}

// least real: oEnd's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnd_Alarm_0)
{
    GAME_FRAME();
}

// least real: oEnd's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnd_Step_0)
{
    GAME_FRAME();
}

// least real: oEnd's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oEnd_Draw_64)
{
    GAME_FRAME();
}
