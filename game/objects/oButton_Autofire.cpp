// The object oButton_Autofire: the ability button of the automatic fire of the main weapon; its name is never hidden and its Draw GUI leaves the default font.
#include "game/objects/ability_button.h"

namespace {

const AbilityButton s_buttonAutofire = {
    .object = OBJECT_oButton_Autofire,
    .level = &g_var_autofire,
    .revealer = nullptr,
    .hotkey = 49,
    .startPrice = 1,
    .flatTop = 7,
    .flatPrice = 2,
    .lowBase = 1,
    .fullBase = 2,
    .bought = "Bought AutoFire. Now Lv. ",
    .sold = "Sold AutoFire. Now Lv. ",
    .label = "AUTOFIRE",
    .mystery = nullptr,
    .labelOffset = 25,
    .panelOffset = 0,
    .describeOwned = "Purchase: Add. DMG\nAutomatically fire your\nmain weapon.",
    .describeUnowned = "Purchase: Unlocks AF.\nAutomatically fire your\nmain weapon.",
    .resetsFont = true,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Autofire_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oButton_Autofire_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonAutofire);
}

GAME_FUNCTION(qsl_Object_oButton_Autofire_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonAutofire);
}

GAME_FUNCTION(qsl_Object_oButton_Autofire_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonAutofire);
}
