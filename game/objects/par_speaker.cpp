// The object par_speaker: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_par_speaker_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: par_speaker's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_par_speaker_Create_0)
{
    GAME_FRAME();
}

// least real: par_speaker's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_par_speaker_Step_0)
{
    GAME_FRAME();
}
