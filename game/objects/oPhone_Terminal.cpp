// The object oPhone_Terminal: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oPhone_Terminal_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}
