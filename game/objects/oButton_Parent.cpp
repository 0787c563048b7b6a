// The object oButton_Parent: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Parent_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oButton_Parent's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Parent_Create_0)
{
    GAME_FRAME();
}

// least real: oButton_Parent's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Parent_Step_0)
{
    GAME_FRAME();
}

// least real: oButton_Parent's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Parent_Draw_0)
{
    GAME_FRAME();
}
