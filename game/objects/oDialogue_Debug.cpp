// The object oDialogue_Debug: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oDialogue_Debug_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oDialogue_Debug's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oDialogue_Debug_Create_0)
{
    GAME_FRAME();
}

// least real: oDialogue_Debug's Key Press 37 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oDialogue_Debug_KeyPress_37)
{
    GAME_FRAME();
}
