// The object oShopIcon: the play screen's shop icon, which opens the shop on a left click while no
// conversation is on screen and the pause menu is closed. It never closes the shop.
#include "game/objects/shop.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShopIcon_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// A left press over the icon opens every closed shop as its A key does: the open sound, a new panel at
// the shop's depth, every panel unrolled afresh with the shop's sprite, row 0 selected.
GAME_FUNCTION(qsl_Object_oShopIcon_Step_0)
{
    GAME_FRAME();
    if (!Game_InstanceExists(self, other, OBJECT_oShop))
        return;
    double mouseX = Game_GetSelfReal(self, g_var_mouse_x), mouseY = Game_GetSelfReal(self, g_var_mouse_y);
    if (!(Game_CallReal(self, other, g_fn_position_meeting, {mouseX, mouseY, Game_GetSelfReal(self, g_var_id)}) > 0.5))
        return;
    if (!(Game_CallReal(self, other, g_fn_mouse_check_button_pressed, {1}) > 0.5))
        return;
    if (Game_InstanceExists(self, other, OBJECT_obj_textbox))
        return;
    GameValue menuPause, zero(0.0);
    Game_GetObject(OBJECT_oMenu, g_var_pause, menuPause);
    if (!Game_Equal(&menuPause.v, &zero.v))
        return;
    GameValue shops{double(OBJECT_oShop)};
    Game_With(self, other, &shops.v, [](CInstance* shop, CInstance* icon) {
        GameValue pause;
        Game_GetSelf(shop, g_var_pause, pause);
        if (Game_True(&pause.v))
            return true;
        Shop_Open(shop, icon);
        return true;
    });
}
