// The object oConsole_Thing: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oConsole_Thing_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}
