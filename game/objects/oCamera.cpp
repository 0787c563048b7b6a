// The object oCamera: shakes view 0's camera by `shake` pixels, a size that decays by a tenth each
// step and stops below a quarter pixel; without a shake the view stays at the room's origin.
#include "game/game_targets.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oCamera_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oCamera_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_shake_short, 0);
    Game_SetSelfReal(self, g_var_shake_long, 0);
    Game_SetSelfReal(self, g_var_shaking, 0);
    Game_SetSelfReal(self, g_var_shake, 0);
}

GAME_FUNCTION(qsl_Object_oCamera_Alarm_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_shaking, 0);
}

GAME_FUNCTION(qsl_Object_oCamera_Step_0)
{
    GAME_FRAME();
    GameValue camera;
    if (!Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), g_var_view_camera.id, 0, camera.Out(), false, false))
        camera.Clear();
    double cam = RValue_ToReal(&camera.v);
    Game_CallReal(self, other, g_fn_camera_set_view_pos, {cam, 0, 0});
    Game_SetSelfReal(self, g_var_camx, Game_CallReal(self, other, g_fn_camera_get_view_x, {cam}));
    Game_SetSelfReal(self, g_var_camy, Game_CallReal(self, other, g_fn_camera_get_view_y, {cam}));
    double shake = Game_GetSelfReal(self, g_var_shake);
    Game_SetSelfReal(self, g_var_camx,
                     Game_GetSelfReal(self, g_var_camx) + Game_CallReal(self, other, g_fn_random_range, {-shake, shake}));
    Game_SetSelfReal(self, g_var_camy,
                     Game_GetSelfReal(self, g_var_camy) + Game_CallReal(self, other, g_fn_random_range, {-shake, shake}));
    Game_CallReal(self, other, g_fn_camera_set_view_pos,
                  {cam, Game_GetSelfReal(self, g_var_camx), Game_GetSelfReal(self, g_var_camy)});
    Game_SetSelfReal(self, g_var_shake, Game_GetSelfReal(self, g_var_shake) * 0.9);
    GameValue decayed, quarter(0.25);
    Game_GetSelf(self, g_var_shake, decayed);
    if (CompiledCode_Compare(&decayed.v, &quarter.v) < 0)
        Game_SetSelfReal(self, g_var_shake, 0);
}
