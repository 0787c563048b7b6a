// The object oButton_Parent: what every ability button shares. Its Draw shows the button's sprite with
// the HUD; its Create and Step, which the buttons replace, run only for an instance of the parent itself
// and show its frames: 0 idle, 1 hovered or just released, 2 pressed, 3 unavailable.
#include "game/objects/ability_button.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oButton_Parent_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oButton_Parent_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_image_index, 0);
    Game_SetSelfReal(self, g_var_image_speed, 0);
    Game_SetSelfReal(self, g_var_can_buy, 1);
}

// The release test comes last, so the step in which the left button goes up shows the hovered frame.
GAME_FUNCTION(qsl_Object_oButton_Parent_Step_0)
{
    GAME_FRAME();
    if (Game_CompareReal(Game_GetSelfReal(self, g_var_can_buy), 1) != 0) {
        Game_SetSelfReal(self, g_var_image_index, 3);
        return;
    }
    if (!AbilityButton_MouseOver(self, other)) {
        Game_SetSelfReal(self, g_var_image_index, 0);
        return;
    }
    Game_SetSelfReal(self, g_var_image_index, 1);
    if (Game_CallReal(self, other, g_fn_mouse_check_button, {1}) != 0)
        Game_SetSelfReal(self, g_var_image_index, 2);
    if (Game_CallReal(self, other, g_fn_mouse_check_button_released, {1}) != 0)
        Game_SetSelfReal(self, g_var_image_index, 1);
}

// The sprite only while the HUD is shown.
GAME_FUNCTION(qsl_Object_oButton_Parent_Draw_0)
{
    GAME_FRAME();
    if (Game_CompareReal(Game_GetObjectReal(OBJECT_oMenu, g_var_times_to_rewind), 0) > 0)
        Game_CallDrop(self, other, g_fn_draw_self);
}
