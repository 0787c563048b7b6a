// The object oButton_Conjured_Sword: the ability button of the conjured sword's star slash.
#include "game/objects/ability_button.h"

namespace {

// Feeds the conjured sword's data to the shared AbilityButton routines, with no button logic of
// its own. While the level is above 0, oController ticks the cooldown and creates obj_starslash
// when it completes. flatPrice equals fullBase (50) and lowBase is 2 less (48), a pattern all the
// ability button tables here keep.
const AbilityButton s_buttonConjuredSword = {
    .object = OBJECT_oButton_Conjured_Sword,
    .level = &g_var_conjured_sword,
    .revealer = nullptr,
    .hotkey = 54,
    .startPrice = 15,
    .flatTop = 1,
    .flatPrice = 50,
    .lowBase = 48,
    .fullBase = 50,
    .bought = "Bought C. Sword. Now Lv. ",
    .sold = "Sold C. Sword. It's now Lv. ",
    .label = "CONJURED \nSWORD",
    .mystery = "???????? \n?????",
    .labelOffset = 10,
    .panelOffset = 0,
    .describeOwned = "Purchase: Add. DMG\nCause chaos with a deadly\n multi-hitting sword.",
    .describeUnowned = "Purchase: Unlocks C_S.\nCause chaos with a deadly\n multi-hitting sword.",
    .resetsFont = false,
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_Create_0)
{
    GAME_FRAME();
    AbilityButton_Create(self, s_buttonConjuredSword);
}

GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_Step_0)
{
    GAME_FRAME();
    AbilityButton_Step(self, other, s_buttonConjuredSword);
}

// Draw event 64 is Draw GUI, separate from the parent's Draw_0; that one is not replaced here, so
// it still draws the sprite.
GAME_FUNCTION(qsl_Object_oButton_Conjured_Sword_Draw_64)
{
    GAME_FRAME();
    AbilityButton_DrawGui(self, other, s_buttonConjuredSword);
}
