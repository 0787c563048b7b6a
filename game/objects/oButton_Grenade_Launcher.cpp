// The object oButton_Grenade_Launcher: the ability button of the grenade launcher.
#include "game/objects/ability_button.h"

namespace {

// Describes the grenade launcher's button for the shared AbilityButton routines, which the
// handlers below call with this table. oController reads the same level: at level 1, with no rank
// bonuses and a room speed of 60, the cooldown is 0.45 × 60 = 27 steps and the launcher adds 85 /
// (27 / 60), about 189, to the attack power.
const AbilityButton s_buttonGrenadeLauncher = {
    .object = OBJECT_oButton_Grenade_Launcher,
    .level = &g_var_grenade_launcher,
    .revealer = nullptr,
    .hotkey = 53,
    .startPrice = 20,
    .flatTop = 1,
    .flatPrice = 30,
    .lowBase = 28,
    .fullBase = 30,
    .bought = "Bought G. Launcher! Now Lv. ",
    .sold = "Sold G. Launcher. Now Lv. ",
    .label = "GRENADE \nLAUNCHER",
    .mystery = "??????? \n????????",
    .labelOffset = 10,
    .panelOffset = 0,
    .describeOwned = "Purchase: Add. DMG\nLob powerful grenades that \noverflows excess DMG.",
    .describeUnowned = "Purchase: Unlocks G_L.\nLob powerful grenades that \noverflows excess DMG.",
    .resetsFont = false,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Grenade_Launcher_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oButton_Grenade_Launcher_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonGrenadeLauncher);
}

// Replaces the parent's Step, so the parent's choice of idle, hovered and pressed frames does not
// run from here; AbilityButton_Step gets the instance and the table instead.
GAME_FUNCTION(qsl_Object_oButton_Grenade_Launcher_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonGrenadeLauncher);
}

GAME_FUNCTION(qsl_Object_oButton_Grenade_Launcher_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonGrenadeLauncher);
}
