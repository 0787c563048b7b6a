// The object oLVL_POP: a single pop-up showing "+LV." when the player gains a level.
#include "game/objects/popup_single.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oLVL_POP_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oLVL_POP_Create_0)
{
    GAME_FRAME();
    GameValue text("+LV.");
    Game_SetSelf(self, g_var_damage, &text.v);
    Game_SetSelfReal(self, g_var_alpha, 1);
}

GAME_FUNCTION(qsl_Object_oLVL_POP_Step_2)
{
    GAME_FRAME();
    SinglePopup_EndStep(self, other, 0.05);
}

GAME_FUNCTION(qsl_Object_oLVL_POP_Draw_0)
{
    GAME_FRAME();
    SinglePopup_Draw(self, other, "", "");
}
