// The object oExplosion: plays its sprite's animation once where something ended.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oExplosion_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Animation end.
GAME_FUNCTION(qsl_Object_oExplosion_Other_7)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_instance_destroy);
}
