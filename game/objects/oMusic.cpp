// The object oMusic: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oMusic_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oMusic's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMusic_Create_0)
{
    GAME_FRAME();
}

// least real: oMusic's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMusic_Draw_0)
{
    GAME_FRAME();
}

// least real: oMusic's Other 5 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMusic_Other_5)
{
    GAME_FRAME();
}

// least real: oMusic's Other 72 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oMusic_Other_72)
{
    GAME_FRAME();
}
