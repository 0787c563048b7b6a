// The script file scr_CRT_init_shader: takes the screen effect's settings, finds shader 0's uniforms
// once, fixes the sizes and gives the application surface the camera's view size; and its initialiser.
#include "game/game_code.h"

GAME_FUNCTION(qsl_Script_scr_CRT_init_shader)
{
    GAME_FRAME();
    static VariableNameEntry* const settings[] = {
        &g_var__crt_camera,          &g_var_var_use_radial_distortion,   &g_var_var_radial_distortion_ammount,
        &g_var_var_use_border,       &g_var_var_use_RGB_separation,      &g_var_var_use_scanlines,
        &g_var_var_border_corner_size, &g_var_var_border_corner_smoothness, &g_var_var_brightness,
        &g_var_var_use_noise,        &g_var_var_noise_strength,
    };
    for (int i = 0; i < int(sizeof settings / sizeof settings[0]); i++)
        Game_SetSelf(self, *settings[i], Game_Arg(argc, args, i));

    GameValue view, size;
    Game_GetSelf(self, g_var_view_current, view);
    Game_Call(self, other, size, g_fn_view_get_wport, {&view.v});
    Game_SetSelf(self, g_var_crt_surface_width, &size.v);
    Game_Call(self, other, size, g_fn_view_get_hport, {&view.v});
    Game_SetSelf(self, g_var_crt_surface_height, &size.v);

    // Each handle lives in the variable that bears its uniform's name.
    static VariableNameEntry* const uniforms[] = {
        &g_var_uni_crt_sizes,          &g_var_uni_radial_distortion_amount, &g_var_uni_use_radial_distortion,
        &g_var_uni_use_border,         &g_var_uni_use_RGB_separation,       &g_var_uni_use_scanlines,
        &g_var_uni_use_noise,          &g_var_uni_border_corner_size,       &g_var_uni_border_corner_smoothness,
        &g_var_uni_brightness,         &g_var_uni_noise_strength,           &g_var_uni_timer,
    };
    GameValue shader(0.0);
    for (VariableNameEntry* uniform : uniforms) {
        GameValue name(uniform->name), handle;
        Game_Call(self, other, handle, g_fn_shader_get_uniform, {&shader.v, &name.v});
        Game_SetSelf(self, *uniform, &handle.v);
    }

    GameValue camera;
    Game_GetSelf(self, g_var__crt_camera, camera);
    Game_Call(self, other, size, g_fn_camera_get_view_width, {&camera.v});
    Game_SetSelf(self, g_var_surface_width, &size.v);
    Game_Call(self, other, size, g_fn_camera_get_view_height, {&camera.v});
    Game_SetSelf(self, g_var_surface_height, &size.v);

    // The effect starts switched on, at its resting corner size.
    GameValue corner;
    Game_GetSelf(self, g_var_var_border_corner_size, corner);
    Game_SetSelf(self, g_var__constant_border_size, &corner.v);
    Game_SetSelf(self, g_var__init_boarder_size, &corner.v);
    Game_SetSelfReal(self, g_var__crt_off_state_starting_point, 2);
    Game_SetSelf(self, g_var__crt_on_state_starting_point, &corner.v);
    Game_SetSelfReal(self, g_var__crt_on_off_state, 1);

    GameValue surface, width, height;
    Game_GetSelf(self, g_var_application_surface, surface);
    Game_GetSelf(self, g_var_surface_width, width);
    Game_GetSelf(self, g_var_surface_height, height);
    Game_CallDrop(self, other, g_fn_surface_resize, {&surface.v, &width.v, &height.v});
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_CRT_init_shader)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_CRT_init_shader, qsl_Script_scr_CRT_init_shader);
}
