// The object oGrenade: a shot its creator sets in motion; it ends at an enemy or past the room's edge.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oGrenade_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The creator gives place, depth, speed and direction; nothing is left to set here.
GAME_FUNCTION(qsl_Object_oGrenade_Create_0)
{
    GAME_FRAME();
}

// Outside the room: a shot that missed is gone.
GAME_FUNCTION(qsl_Object_oGrenade_Other_0)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_instance_destroy);
}
