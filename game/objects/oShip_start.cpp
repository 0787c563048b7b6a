// The object oShip_start: the opening room's ship. It fires on the space bar (not during a
// conversation) or the left button (always), counts the mouse shots and shows how to attack.
#include "game/objects/ship_launch.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShip_start_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oShip_start_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_lmb_count, 0);
}

GAME_FUNCTION(qsl_Object_oShip_start_Step_0)
{
    GAME_FRAME();
    bool space = Game_CallReal(self, other, g_fn_keyboard_check_pressed, {32}) != 0 &&
                 Game_CallReal(self, other, g_fn_instance_exists, {OBJECT_obj_textbox}) == 0;
    bool click = Game_CallReal(self, other, g_fn_mouse_check_button_pressed, {1}) != 0;
    if (!space && !click)
        return;
    if (Game_CallReal(self, other, g_fn_mouse_check_button_pressed, {1}) != 0)
        Game_SetSelfReal(self, g_var_lmb_count, Game_GetSelfReal(self, g_var_lmb_count) + 1);
    Ship_Launch(self, other, OBJECT_oBullet, true);
}

GAME_FUNCTION(qsl_Object_oShip_start_Draw_64)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_draw_set_font, {2});
    Game_CallReal(self, other, g_fn_draw_set_halign, {1});
    GameValue x(518.0), y(530.0), text("<Spacebar> or <LMB> to Attack\nYou can change the Manual Fire key in the settings.");
    Game_CallDrop(self, other, g_fn_draw_text, {&x.v, &y.v, &text.v});
    // Every value outside 0 to 2 is left alignment.
    Game_CallReal(self, other, g_fn_draw_set_halign, {-1});
    Game_CallReal(self, other, g_fn_draw_set_font, {-1});
}
