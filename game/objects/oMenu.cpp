// The object oMenu: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oMenu_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oMenu's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMenu_Create_0)
{
    GAME_FRAME();
}

// least real: oMenu's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMenu_Alarm_0)
{
    GAME_FRAME();
}

// least real: oMenu's Alarm 1 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMenu_Alarm_1)
{
    GAME_FRAME();
}

// least real: oMenu's Key Press 27 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMenu_KeyPress_27)
{
    GAME_FRAME();
}

// least real: oMenu's Key Press 68 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMenu_KeyPress_68)
{
    GAME_FRAME();
}

// least real: oMenu's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMenu_Step_0)
{
    GAME_FRAME();
}

// least real: oMenu's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMenu_Draw_0)
{
    GAME_FRAME();
}
