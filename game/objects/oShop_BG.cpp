// The object oShop_BG: the backdrop panel of the shop and the pause menu, which unrolls while either
// is open and rolls up and removes itself once both are closed. It has no Draw event: the runner draws
// its sprite with its scale.
#include "game/game_targets.h"

namespace {

bool Is(double a, double b)
{
    return Game_CompareReal(a, b) == 0;
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShop_BG_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oShop_BG_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_image_xscale, 0.01);
    Game_SetSelfReal(self, g_var_ready, 0);
}

// Widens by 0.2 a step up to full width while a menu is open, narrows by 0.1 otherwise; the residue of
// the narrowing counts as 0 under the runtime's comparison, so the tenth step removes a full panel.
GAME_FUNCTION(qsl_Object_oShop_BG_Step_0)
{
    GAME_FRAME();
    bool open = Is(Game_GetObjectReal(OBJECT_oShop, g_var_pause), 1) || Is(Game_GetObjectReal(OBJECT_oMenu, g_var_pause), 1);
    if (open) {
        Game_SetSelfReal(self, g_var_ready, 1);
        double scale = Game_GetSelfReal(self, g_var_image_xscale);
        if (Game_CompareReal(scale, 1) < 0 && Is(Game_GetSelfReal(self, g_var_ready), 1))
            Game_SetSelfReal(self, g_var_image_xscale, scale + 0.2);
    } else {
        Game_SetSelfReal(self, g_var_ready, 0);
        double scale = Game_GetSelfReal(self, g_var_image_xscale);
        if (Game_CompareReal(scale, 0) > 0)
            Game_SetSelfReal(self, g_var_image_xscale, scale - 0.1);
    }
    if (Game_CompareReal(Game_GetSelfReal(self, g_var_image_xscale), 0) <= 0)
        Game_CallDrop(self, other, g_fn_instance_destroy);
}
