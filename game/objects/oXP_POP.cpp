// The object oXP_POP: a single pop-up showing an experience gain.
#include "game/objects/popup_single.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oXP_POP_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oXP_POP_Create_0)
{
    GAME_FRAME();
    GameValue last;
    Game_GetGlobal(g_var_lastxp, last);
    Game_SetSelf(self, g_var_damage, &last.v);
    Game_SetSelfReal(self, g_var_alpha, 1);
}

GAME_FUNCTION(qsl_Object_oXP_POP_Step_2)
{
    GAME_FRAME();
    SinglePopup_EndStep(self, other, 0.05);
}

GAME_FUNCTION(qsl_Object_oXP_POP_Draw_0)
{
    GAME_FRAME();
    SinglePopup_Draw(self, other, "+", " XP");
}
