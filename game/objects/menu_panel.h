// Opening a menu of the play screen: the menu-open sound, a panel unrolling behind it and the menu's
// own flags. The options menu's D key and the options icon open the menu this way.
#pragma once
#include "game/game_targets.h"

constexpr double MENU_SOUND_OPEN = 12, MENU_SOUND_CLOSE = 10, MENU_SOUND_PRIORITY = 3;
constexpr double MENU_PANEL_X = 288, MENU_PANEL_Y = 0;
constexpr double MENU_PANEL_SPRITE_OPTIONS = 48, MENU_PANEL_SPRITE_SHOP = 47;

inline void Menu_PlaySound(CInstance* self, CInstance* other, double sound, double priority)
{
    Game_CallReal(self, other, g_fn_audio_play_sound, {sound, priority, 0});
}

// Runs with the menu instance as self: every panel, a narrowing one left from an earlier close
// included, starts again from width 0 with the menu's sprite.
inline void Menu_OpenWithPanel(CInstance* menu, CInstance* other, double panelSprite)
{
    Menu_PlaySound(menu, other, MENU_SOUND_OPEN, MENU_SOUND_PRIORITY);
    Game_CallReal(menu, other, g_fn_instance_create_depth,
                  {MENU_PANEL_X, MENU_PANEL_Y, Game_GetSelfReal(menu, g_var_depth), double(OBJECT_oShop_BG)});
    GameValue panels{double(OBJECT_oShop_BG)};
    Game_With(menu, other, &panels.v, [panelSprite](CInstance* panel, CInstance*) {
        Game_SetSelfReal(panel, g_var_sprite_index, panelSprite);
        Game_SetSelfReal(panel, g_var_image_xscale, 0);
        return true;
    });
    Game_SetSelfReal(menu, g_var_pause, 1);
    Game_SetSelfReal(menu, g_var_mpos, 0);
}
