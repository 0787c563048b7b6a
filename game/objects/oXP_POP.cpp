// The object oXP_POP: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oXP_POP_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oXP_POP's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oXP_POP_Create_0)
{
    GAME_FRAME();
}

// least real: oXP_POP's Step 2 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oXP_POP_Step_2)
{
    GAME_FRAME();
}

// least real: oXP_POP's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oXP_POP_Draw_0)
{
    GAME_FRAME();
}
