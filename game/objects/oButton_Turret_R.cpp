// The object oButton_Turret_R: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Turret_R_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oButton_Turret_R's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Turret_R_Create_0)
{
    GAME_FRAME();
}

// least real: oButton_Turret_R's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Turret_R_Step_0)
{
    GAME_FRAME();
}

// least real: oButton_Turret_R's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Turret_R_Draw_64)
{
    GAME_FRAME();
}
