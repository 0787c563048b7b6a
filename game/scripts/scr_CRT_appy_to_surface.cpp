// The script file scr_CRT_appy_to_surface: every frame, keeps the effect's settings in range, sets
// shader 0 with all its uniforms and draws a surface through it over the camera's view; and its
// initialiser.
#include "game/game_code.h"

namespace {

// The variable clamped to low … high, stored back.
void ClampSetting(CInstance* self, CInstance* other, const VariableNameEntry& variable, double low, double high)
{
    GameValue value, lowest(low), highest(high), clamped;
    Game_GetSelf(self, variable, value);
    Game_Call(self, other, clamped, g_fn_clamp, {&value.v, &lowest.v, &highest.v});
    Game_SetSelf(self, variable, &clamped.v);
}

// shader_set_uniform_f through the handle held in `uniform` with the value of `setting`.
void SetUniform(CInstance* self, CInstance* other, const VariableNameEntry& uniform, const VariableNameEntry& setting)
{
    GameValue handle, value;
    Game_GetSelf(self, uniform, handle);
    Game_GetSelf(self, setting, value);
    Game_CallDrop(self, other, g_fn_shader_set_uniform_f, {&handle.v, &value.v});
}

} // namespace

GAME_FUNCTION(qsl_Script_scr_CRT_appy_to_surface)
{
    GAME_FRAME();
    Game_SetSelf(self, g_var__crt_surf, Game_Arg(argc, args, 0));
    Game_SetSelf(self, g_var__crt_camera, Game_Arg(argc, args, 1));
    ClampSetting(self, other, g_var_var_brightness, 0, 2);
    ClampSetting(self, other, g_var_var_radial_distortion_ammount, -2, 2);
    ClampSetting(self, other, g_var_var_noise_strength, 0, 1);

    GameValue shader(0.0);
    Game_CallDrop(self, other, g_fn_shader_set, {&shader.v});

    GameValue sizes, width, height, portWidth, portHeight;
    Game_GetSelf(self, g_var_uni_crt_sizes, sizes);
    Game_GetSelf(self, g_var_surface_width, width);
    Game_GetSelf(self, g_var_surface_height, height);
    Game_GetSelf(self, g_var_crt_surface_width, portWidth);
    Game_GetSelf(self, g_var_crt_surface_height, portHeight);
    Game_CallDrop(self, other, g_fn_shader_set_uniform_f, {&sizes.v, &width.v, &height.v, &portWidth.v, &portHeight.v});

    SetUniform(self, other, g_var_uni_radial_distortion_amount, g_var_var_radial_distortion_ammount);
    SetUniform(self, other, g_var_uni_use_radial_distortion, g_var_var_use_radial_distortion);
    SetUniform(self, other, g_var_uni_use_border, g_var_var_use_border);
    SetUniform(self, other, g_var_uni_use_RGB_separation, g_var_var_use_RGB_separation);
    SetUniform(self, other, g_var_uni_use_scanlines, g_var_var_use_scanlines);
    SetUniform(self, other, g_var_uni_border_corner_size, g_var_var_border_corner_size);
    SetUniform(self, other, g_var_uni_border_corner_smoothness, g_var_var_border_corner_smoothness);
    SetUniform(self, other, g_var_uni_brightness, g_var_var_brightness);
    SetUniform(self, other, g_var_uni_use_noise, g_var_var_use_noise);
    SetUniform(self, other, g_var_uni_noise_strength, g_var_var_noise_strength);

    GameValue timerHandle, timer;
    Game_GetSelf(self, g_var_uni_timer, timerHandle);
    Game_Call(self, other, timer, g_fn_get_timer);
    Game_CallDrop(self, other, g_fn_shader_set_uniform_f, {&timerHandle.v, &timer.v});

    // The view size is read anew every frame; the uniform's sizes stay those of init.
    GameValue surface, camera, viewWidth, viewHeight, origin(0.0);
    Game_GetSelf(self, g_var__crt_surf, surface);
    Game_GetSelf(self, g_var__crt_camera, camera);
    Game_Call(self, other, viewWidth, g_fn_camera_get_view_width, {&camera.v});
    Game_Call(self, other, viewHeight, g_fn_camera_get_view_height, {&camera.v});
    Game_CallDrop(self, other, g_fn_draw_surface_stretched, {&surface.v, &origin.v, &origin.v, &viewWidth.v, &viewHeight.v});
    Game_CallDrop(self, other, g_fn_shader_reset);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_CRT_appy_to_surface)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_CRT_appy_to_surface, qsl_Script_scr_CRT_appy_to_surface);
}
