// The object oButton_Blackhole_Launcher: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oButton_Blackhole_Launcher's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_Create_0)
{
    GAME_FRAME();
}

// least real: oButton_Blackhole_Launcher's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_Step_0)
{
    GAME_FRAME();
}

// least real: oButton_Blackhole_Launcher's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_Draw_64)
{
    GAME_FRAME();
}
