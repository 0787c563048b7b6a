// The object oDMG_POP_V2: the damage numbers of every hit, as a list of rising, fading structs drawn
// 30 pixels right of and 20 below the enemy's spawn point.
#include "game/objects/popup_list.h"

void qsl_Script_Popup_qsl_Object_oDMG_POP_V2_Create_0(CInstance*, CInstance*, RValue&, int, RValue**);
void qsl_Script_anon_Popup_qsl_Object_oDMG_POP_V2_Create_0_3091_Popup_qsl_Object_oDMG_POP_V2_Create_0(
    CInstance*, CInstance*, RValue&, int, RValue**);

namespace {
GameValueTexts s_texts;

const PopupListKind kDamage = {
    qsl_Script_Popup_qsl_Object_oDMG_POP_V2_Create_0,
    qsl_Script_anon_Popup_qsl_Object_oDMG_POP_V2_Create_0_3091_Popup_qsl_Object_oDMG_POP_V2_Create_0,
    "qsl_Script_anon_Popup_qsl_Object_oDMG_POP_V2_Create_0_3091_Popup_qsl_Object_oDMG_POP_V2_Create_0",
    8, 1.5, 0.2, "", "", true, &s_texts,
};
} // namespace

// Render(x, y): rise 1.5 px a call for half a second of calls, then fade by 0.2 and leave the list.
GAME_FUNCTION(qsl_Script_anon_Popup_qsl_Object_oDMG_POP_V2_Create_0_3091_Popup_qsl_Object_oDMG_POP_V2_Create_0)
{
    GAME_FRAME();
    PopupList_Render(self, other, kDamage, argc, args);
}

// new Popup(list, value)
GAME_FUNCTION(qsl_Script_Popup_qsl_Object_oDMG_POP_V2_Create_0)
{
    GAME_FRAME();
    PopupList_Construct(self, other, kDamage, argc, args);
}

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oDMG_POP_V2_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oDMG_POP_V2_Create_0)
{
    GAME_FRAME();
    PopupList_Create(self, other, kDamage, OBJECT_enemy_spawn, 30, 20);
}

// User event 0: one number for the latest hit, rounded (halves to even).
GAME_FUNCTION(qsl_Object_oDMG_POP_V2_Other_10)
{
    GAME_FRAME();
    GameValue value(Game_CallReal(self, other, g_fn_round, {Game_GetGlobalReal(g_var_lastdmg)}));
    PopupList_Add(self, other, &value.v);
}

// The numbers move only in the Draw.
GAME_FUNCTION(qsl_Object_oDMG_POP_V2_Step_0)
{
    GAME_FRAME();
}

GAME_FUNCTION(qsl_Object_oDMG_POP_V2_Draw_0)
{
    GAME_FRAME();
    PopupList_Draw(self, other, kDamage);
}

// The list would otherwise outlive every visit to the play room.
GAME_FUNCTION(qsl_Object_oDMG_POP_V2_CleanUp_0)
{
    GAME_FRAME();
    PopupList_CleanUp(self, other);
}
