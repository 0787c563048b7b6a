// The object oButton_Support_Strike: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Support_Strike_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oButton_Support_Strike's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Support_Strike_Create_0)
{
    GAME_FRAME();
}

// least real: oButton_Support_Strike's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Support_Strike_Step_0)
{
    GAME_FRAME();
}

// least real: oButton_Support_Strike's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Support_Strike_Draw_64)
{
    GAME_FRAME();
}
