// The object oXP_POP_V2: "+<xp> XP" for every defeat, as a list of rising, fading structs drawn
// beside the ship (35 pixels right of it, 10 above).
#include "game/objects/popup_list.h"

void qsl_Script_Popup_qsl_Object_oXP_POP_V2_Create_0(CInstance*, CInstance*, RValue&, int, RValue**);
void qsl_Script_anon_Popup_qsl_Object_oXP_POP_V2_Create_0_2970_Popup_qsl_Object_oXP_POP_V2_Create_0(
    CInstance*, CInstance*, RValue&, int, RValue**);

namespace {
GameValueTexts s_texts;

const PopupListKind kExperience = {
    qsl_Script_Popup_qsl_Object_oXP_POP_V2_Create_0,
    qsl_Script_anon_Popup_qsl_Object_oXP_POP_V2_Create_0_2970_Popup_qsl_Object_oXP_POP_V2_Create_0,
    "qsl_Script_anon_Popup_qsl_Object_oXP_POP_V2_Create_0_2970_Popup_qsl_Object_oXP_POP_V2_Create_0",
    2, 2, 0.1, "+", " XP", false, &s_texts,
};
} // namespace

// Render(x, y): rise 2 px a call for half a second of calls, then fade by 0.1 and leave the list.
GAME_FUNCTION(qsl_Script_anon_Popup_qsl_Object_oXP_POP_V2_Create_0_2970_Popup_qsl_Object_oXP_POP_V2_Create_0)
{
    GAME_FRAME();
    PopupList_Render(self, other, kExperience, argc, args);
}

// new Popup(list, value)
GAME_FUNCTION(qsl_Script_Popup_qsl_Object_oXP_POP_V2_Create_0)
{
    GAME_FRAME();
    PopupList_Construct(self, other, kExperience, argc, args);
}

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oXP_POP_V2_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oXP_POP_V2_Create_0)
{
    GAME_FRAME();
    PopupList_Create(self, other, kExperience, OBJECT_oShip, 35, -10);
}

// The numbers move only in the Draw.
GAME_FUNCTION(qsl_Object_oXP_POP_V2_Step_0)
{
    GAME_FRAME();
}

GAME_FUNCTION(qsl_Object_oXP_POP_V2_Draw_0)
{
    GAME_FRAME();
    PopupList_Draw(self, other, kExperience);
}

// User event 0: one number for the latest defeat, as it is.
GAME_FUNCTION(qsl_Object_oXP_POP_V2_Other_10)
{
    GAME_FRAME();
    GameValue value;
    Game_GetGlobal(g_var_lastxp, value);
    PopupList_Add(self, other, &value.v);
}

// The list would otherwise outlive every visit to the play room.
GAME_FUNCTION(qsl_Object_oXP_POP_V2_CleanUp_0)
{
    GAME_FRAME();
    PopupList_CleanUp(self, other);
}
