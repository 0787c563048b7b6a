// The object oDMG_POP: a single pop-up showing a hit's damage; it adds the damage to the dps total.
#include "game/objects/popup_single.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oDMG_POP_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oDMG_POP_Create_0)
{
    GAME_FRAME();
    // The creator stored the hit in lastdmg (negated) first.
    GameValue last;
    Game_GetGlobal(g_var_lastdmg, last);
    Game_SetSelf(self, g_var_damage, &last.v);
    Game_SetGlobalReal(g_var_dps, Game_GetGlobalReal(g_var_dps) + (-1 * RValue_ToReal(&last.v)));
    Game_SetSelfReal(self, g_var_alpha, 1);
}

GAME_FUNCTION(qsl_Object_oDMG_POP_Step_2)
{
    GAME_FRAME();
    SinglePopup_EndStep(self, other, 0.1);
}

GAME_FUNCTION(qsl_Object_oDMG_POP_Draw_0)
{
    GAME_FRAME();
    SinglePopup_Draw(self, other, "", "");
}
