// The object Console: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_Console_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: Console's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_Console_Create_0)
{
    GAME_FRAME();
}

// least real: Console's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_Console_Step_0)
{
    GAME_FRAME();
}

// least real: Console's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_Console_Draw_64)
{
    GAME_FRAME();
}
