// The object oButton_Turret_R: the ability button of the right turret; owning either turret reveals both names.
#include "game/objects/ability_button.h"

namespace {

// Sets up the right turret's button as the mirror of the left one: same prices, next hotkey, and
// level and revealer swapped. A price changed in only one table would make the two turrets cost
// differently.
const AbilityButton s_buttonTurretR = {
    .object = OBJECT_oButton_Turret_R,
    .level = &g_var_turret_r,
    .revealer = &g_var_turret_l,
    .hotkey = 51,
    .startPrice = 3,
    .flatTop = 2,
    .flatPrice = 6,
    .lowBase = 4,
    .fullBase = 6,
    .bought = "Bought Turret R. Now Lv. ",
    .sold = "Sold Turret R. Now Lv. ",
    .label = "TURRET R",
    .mystery = "?????? ?",
    .labelOffset = 25,
    .panelOffset = 0,
    .describeOwned = "Purchase: Add. DMG\nSummon a Turret (R) to\ndish more damage.",
    .describeUnowned = "Purchase: Unlocks T_R.\nSummon a Turret (R) to\ndish more damage.",
    .resetsFont = false,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Turret_R_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oButton_Turret_R_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonTurretR);
}

// Both turrets share one cooldown in oController, so owning the second adds a shot to the same
// tick and not a second timer. At level 2 with turret_r_dmg 4, no rank bonuses and a 30-step
// cooldown, this turret adds 8 / (30 / 60) = 16.
GAME_FUNCTION(qsl_Object_oButton_Turret_R_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonTurretR);
}

GAME_FUNCTION(qsl_Object_oButton_Turret_R_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonTurretR);
}
