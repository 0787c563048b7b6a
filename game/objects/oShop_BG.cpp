// The object oShop_BG: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShop_BG_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oShop_BG's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_BG_Create_0)
{
    GAME_FRAME();
}

// least real: oShop_BG's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_BG_Step_0)
{
    GAME_FRAME();
}
