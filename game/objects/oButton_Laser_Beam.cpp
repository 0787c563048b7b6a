// The object oButton_Laser_Beam: the ability button of the laser beam.
#include "game/objects/ability_button.h"

namespace {

// Configures the laser beam's button and leaves its behaviour to the shared AbilityButton
// routines. The level feeds oController: at level 1, with no rank bonuses and a room speed of 60,
// the beam adds 2 × (16 × 126) / (480 / 60) = 504 to the attack power.
const AbilityButton s_buttonLaserBeam = {
    .object = OBJECT_oButton_Laser_Beam,
    .level = &g_var_laser_beam,
    .revealer = nullptr,
    .hotkey = 55,
    .startPrice = 35,
    .flatTop = 1,
    .flatPrice = 75,
    .lowBase = 73,
    .fullBase = 75,
    .bought = "Bought Laser Beam. Now Lv. ",
    .sold = "Sold Laser Beam. Now Lv. ",
    .label = "LASER \nBEAM",
    .mystery = "????? \n????",
    .labelOffset = 10,
    .panelOffset = 0,
    .describeOwned = "Purchase: Add. DMG\nDestroy enemies till there \nis nothing left of them.",
    .describeUnowned = "Purchase: Unlocks L_B.\nDestroy enemies till there \nis nothing left of them.",
    .resetsFont = false,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The table is constant, so whatever changes during play has to live outside it, on the instance
// or in the variable that level points to.
GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonLaserBeam);
}

GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonLaserBeam);
}

GAME_FUNCTION(qsl_Object_oButton_Laser_Beam_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonLaserBeam);
}
