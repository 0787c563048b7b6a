// The object oButton_Support_Strike: the ability button of the support strike.
#include "game/objects/ability_button.h"

namespace {

// Holds the support strike's button data, which Create, Step and Draw GUI pass unchanged to the
// shared AbilityButton routines. The bought and sold texts end in a space so that a level number
// can follow directly. The two descriptions differ only in their first line, so a change to the
// wording below it belongs in both.
const AbilityButton s_buttonSupportStrike = {
    .object = OBJECT_oButton_Support_Strike,
    .level = &g_var_support_strike,
    .revealer = nullptr,
    .hotkey = 52,
    .startPrice = 7,
    .flatTop = 1,
    .flatPrice = 15,
    .lowBase = 13,
    .fullBase = 15,
    .bought = "Bought S. Strike. Now Lv. ",
    .sold = "Sold S. Strike. Now Lv. ",
    .label = "SUPPORT \nSTRIKE",
    .mystery = "??????? \n??????",
    .labelOffset = 10,
    .panelOffset = 0,
    .describeOwned = "Purchase: Add. DMG\nCall a deadly strike that\ncan randomly do more hits.",
    .describeUnowned = "Purchase: Unlocks S_S.\nCall a deadly strike that\ncan randomly do more hits.",
    .resetsFont = false,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Support_Strike_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oButton_Support_Strike_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonSupportStrike);
}

GAME_FUNCTION(qsl_Object_oButton_Support_Strike_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonSupportStrike);
}

// The tooltip texts carry their own line breaks, so longer wording needs its \n moved by hand to
// keep the lines short.
GAME_FUNCTION(qsl_Object_oButton_Support_Strike_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonSupportStrike);
}
