// The object oBlackHole_Cutscene: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oBlackHole_Cutscene's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_Create_0)
{
    GAME_FRAME();
}

// least real: oBlackHole_Cutscene's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_Step_0)
{
    GAME_FRAME();
}

// least real: oBlackHole_Cutscene's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oBlackHole_Cutscene_Alarm_0)
{
    GAME_FRAME();
}
