// The object oShop: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShop_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oShop's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_Create_0)
{
    GAME_FRAME();
}

// least real: oShop's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_Step_0)
{
    GAME_FRAME();
}

// least real: oShop's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_Draw_0)
{
    GAME_FRAME();
}

// least real: oShop's Key Press 65 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_KeyPress_65)
{
    GAME_FRAME();
}

// least real: oShop's Key Press 27 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_KeyPress_27)
{
    GAME_FRAME();
}

// least real: oShop's Key Press 37 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oShop_KeyPress_37)
{
    GAME_FRAME();
}
