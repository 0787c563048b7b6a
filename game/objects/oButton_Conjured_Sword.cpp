// The object oButton_Conjured_Sword: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oButton_Conjured_Sword's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_Create_0)
{
    GAME_FRAME();
}

// least real: oButton_Conjured_Sword's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_Step_0)
{
    GAME_FRAME();
}

// least real: oButton_Conjured_Sword's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_Draw_64)
{
    GAME_FRAME();
}
