// The object oButton_Laser_Beam: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oButton_Laser_Beam's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_Create_0)
{
    GAME_FRAME();
}

// least real: oButton_Laser_Beam's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_Step_0)
{
    GAME_FRAME();
}

// least real: oButton_Laser_Beam's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_Draw_64)
{
    GAME_FRAME();
}
