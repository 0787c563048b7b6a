// The object oButton_Turret_L: the ability button of the left turret; owning either turret reveals both names.
#include "game/objects/ability_button.h"

namespace {

// Sets up the left turret's button through the shared AbilityButton routines. Its revealer is the
// right turret's level, and the right button's table points back at this one, so the pair must
// stay crossed. Both turrets use flatTop 2, where the other ability buttons use 1.
const AbilityButton s_buttonTurretL = {
    .object = OBJECT_oButton_Turret_L,
    .level = &g_var_turret_l,
    .revealer = &g_var_turret_r,
    .hotkey = 50,
    .startPrice = 3,
    .flatTop = 2,
    .flatPrice = 6,
    .lowBase = 4,
    .fullBase = 6,
    .bought = "Bought Turret L. Now Lv. ",
    .sold = "Sold Turret L. Now Lv. ",
    .label = "TURRET L",
    .mystery = "?????? ?",
    .labelOffset = 25,
    .panelOffset = 0,
    .describeOwned = "Purchase: Add. DMG\nSummon a Turret (L) to dish \nmore damage.",
    .describeUnowned = "Purchase: Unlocks T_L.\nSummon a Turret (L) to\ndish more damage.",
    .resetsFont = false,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Turret_L_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oButton_Turret_L_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonTurretL);
}

// The turret itself is not made here: oController's step creates oTurret_L once the level is above
// 0 and none exists.
GAME_FUNCTION(qsl_Object_oButton_Turret_L_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonTurretL);
}

GAME_FUNCTION(qsl_Object_oButton_Turret_L_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonTurretL);
}
