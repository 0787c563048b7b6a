// The object oSupportStrike: the strike the controller drops on the enemy. It stands where it was
// put; the enemy's collision with it destroys it and brings the explosion.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oSupportStrike_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}
