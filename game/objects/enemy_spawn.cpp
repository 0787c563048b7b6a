// The object enemy_spawn: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_enemy_spawn_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}
