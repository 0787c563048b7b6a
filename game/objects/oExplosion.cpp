// The object oExplosion: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oExplosion_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oExplosion's Other 7 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oExplosion_Other_7)
{
    GAME_FRAME();
}
