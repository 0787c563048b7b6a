// The object oButton_Blackhole_Launcher: the ability button of the black-hole launcher; the bottom button, so its tooltip stands above its anchor.
#include "game/objects/ability_button.h"

namespace {

// Ties the black-hole launcher's button to the shared AbilityButton code: Create, Step and Draw
// GUI each pass this one table, so wording and prices change here alone. The level entry is the
// variable oController reads from oGame; at 0 the launcher neither ticks nor adds damage. The
// mystery text has five and four marks where the label has BL. HOLE, so neither can be derived
// from the other.
const AbilityButton s_buttonBlackholeLauncher = {
    .object = OBJECT_oButton_Blackhole_Launcher,
    .level = &g_var_blackhole_launcher,
    .revealer = nullptr,
    .hotkey = 56,
    .startPrice = 50,
    .flatTop = 1,
    .flatPrice = 100,
    .lowBase = 98,
    .fullBase = 100,
    .bought = "Bought BH Launcher. Now Lv. ",
    .sold = "Sold BH Launcher. Now Lv. ",
    .label = "BL. HOLE\nLAUNCHER",
    .mystery = "????? ????\n????????",
    .labelOffset = 9,
    .panelOffset = -32,
    .describeOwned = "Purchase: Add. DMG\nDamage the universe. \nThat's ok. Probably.",
    .describeUnowned = "Purchase: Unlocks BH_L.\nDamage the universe. \nThat's ok. Probably.",
    .resetsFont = false,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Takes the place of the parent's Create and does not call F_EventInherited, so button setup rests
// on AbilityButton_Create.
GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonBlackholeLauncher);
}

GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonBlackholeLauncher);
}

GAME_FUNCTION(qsl_Object_oButton_Blackhole_Launcher_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonBlackholeLauncher);
}
