// The object oShopIcon: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShopIcon_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oShopIcon's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShopIcon_Step_0)
{
    GAME_FRAME();
}
