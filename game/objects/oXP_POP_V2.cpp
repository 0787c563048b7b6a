// The object oXP_POP_V2: its event handlers.
#include "game/game_code.h"

// least real: the constructor declared in oXP_POP_V2's Create, as its object's behaviour gives it
GAME_FUNCTION(qsl_Script_anon_Popup_qsl_Object_oXP_POP_V2_Create_0_2970_Popup_qsl_Object_oXP_POP_V2_Create_0)
{
    GAME_FRAME();
}

// least real: the constructor declared in oXP_POP_V2's Create, as its object's behaviour gives it
GAME_FUNCTION(qsl_Script_Popup_qsl_Object_oXP_POP_V2_Create_0)
{
    GAME_FRAME();
}

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oXP_POP_V2_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oXP_POP_V2's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oXP_POP_V2_Create_0)
{
    GAME_FRAME();
}

// least real: oXP_POP_V2's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oXP_POP_V2_Step_0)
{
    GAME_FRAME();
}

// least real: oXP_POP_V2's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oXP_POP_V2_Draw_0)
{
    GAME_FRAME();
}

// least real: oXP_POP_V2's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oXP_POP_V2_Other_10)
{
    GAME_FRAME();
}
