// The object uiHitbox: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_uiHitbox_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: uiHitbox's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_uiHitbox_Create_0)
{
    GAME_FRAME();
}

// least real: uiHitbox's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_uiHitbox_Step_0)
{
    GAME_FRAME();
}

// least real: uiHitbox's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_uiHitbox_Draw_64)
{
    GAME_FRAME();
}
