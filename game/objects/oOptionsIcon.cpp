// The object oOptionsIcon: the HUD icon that opens the pause and options menu with a left click, as
// the menu's D key does. It never closes the menu.
#include "game/objects/menu_panel.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oOptionsIcon_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The hit test and the button every step; the conversation and the shop only on a press over the icon.
GAME_FUNCTION(qsl_Object_oOptionsIcon_Step_0)
{
    GAME_FRAME();
    if (!Game_InstanceExists(self, other, OBJECT_oMenu))
        return;
    double over = Game_CallReal(self, other, g_fn_position_meeting,
                                {Game_GetSelfReal(self, g_var_mouse_x), Game_GetSelfReal(self, g_var_mouse_y),
                                 Game_GetSelfReal(self, g_var_id)});
    if (!(over > 0.5))
        return;

    if (!(Game_CallReal(self, other, g_fn_mouse_check_button_pressed, {1}) > 0.5))
        return;
    if (Game_InstanceExists(self, other, OBJECT_obj_textbox))
        return;
    GameValue shopPause, zero(0.0);
    Game_GetObject(OBJECT_oShop, g_var_pause, shopPause);
    if (!Game_Equal(&shopPause.v, &zero.v))
        return;
    GameValue menus{double(OBJECT_oMenu)};
    Game_With(self, other, &menus.v, [](CInstance* menu, CInstance* icon) {
        GameValue pause;
        Game_GetSelf(menu, g_var_pause, pause);
        if (!Game_True(&pause.v))
            Menu_OpenWithPanel(menu, icon, MENU_PANEL_SPRITE_OPTIONS);
        return true;
    });
}
