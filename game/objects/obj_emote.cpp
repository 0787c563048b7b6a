// The object obj_emote: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_emote_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_emote's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_emote_Create_0)
{
    GAME_FRAME();
}

// least real: obj_emote's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_emote_Step_0)
{
    GAME_FRAME();
}
