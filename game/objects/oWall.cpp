// The object oWall: nothing makes or names it; its only event is its Pre-Create.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oWall_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}
