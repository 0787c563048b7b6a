// The object obj_CRT_controller: takes the drawing of the application surface from the runner, gives
// view 0 a camera of its own, makes the window 1024 × 768 centred on the display, and shows every
// frame through the screen effect; its alarms animate the effect's switching on and off.
#include "game/game_targets.h"

GAME_FUNCTION(qsl_Script_scr_CRT_init_shader);
GAME_FUNCTION(qsl_Script_scr_CRT_appy_to_surface);
GAME_FUNCTION(qsl_Script_scr_CRT_turn_on_effect);
GAME_FUNCTION(qsl_Script_scr_CRT_turn_off_effect);

namespace {

// Element `index` of a builtin array variable of self.
void GetBuiltinAt(CInstance* self, const VariableNameEntry& variable, int32_t index, GameValue& out)
{
    if (!Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, index, out.Out(), false, false))
        out.Clear();
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_CRT_controller_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_obj_CRT_controller_Create_0)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_draw_set_colour, {16777215});
    Game_CallReal(self, other, g_fn_application_surface_draw_enable, {0});
    GameValue camera;
    Game_Call(self, other, camera, g_fn_camera_create);
    Game_SetSelfAt(self, g_var_view_camera, 0, &camera.v);

    // The camera shows the port size the room gives view 0, read before the port becomes 1024 × 768.
    GameValue portWidth, portHeight;
    GetBuiltinAt(self, g_var_view_wport, 0, portWidth);
    GetBuiltinAt(self, g_var_view_hport, 0, portHeight);
    GetBuiltinAt(self, g_var_view_camera, 0, camera);
    Game_CallDrop(self, other, g_fn_camera_set_view_size, {&camera.v, &portWidth.v, &portHeight.v});

    GameValue one(1.0), width(1024.0), height(768.0);
    Game_SetSelfAt(self, g_var_view_visible, 0, &one.v);
    Game_SetSelf(self, g_var_view_enabled, &one.v);
    Game_SetSelfAt(self, g_var_view_wport, 0, &width.v);
    Game_SetSelfAt(self, g_var_view_hport, 0, &height.v);
    GetBuiltinAt(self, g_var_view_wport, 0, portWidth);
    GetBuiltinAt(self, g_var_view_hport, 0, portHeight);
    Game_CallDrop(self, other, g_fn_window_set_size, {&portWidth.v, &portHeight.v});

    // Centred as if the window had the room's size; the builtin cuts the halves to whole pixels.
    double x = Game_CallReal(self, other, g_fn_display_get_width) / 2 - Game_GetSelfReal(self, g_var_room_width) / 2;
    double y = Game_CallReal(self, other, g_fn_display_get_height) / 2 - Game_GetSelfReal(self, g_var_room_height) / 2;
    Game_CallReal(self, other, g_fn_window_set_position, {x, y});

    Game_SetSelfReal(self, g_var_crt_shader_enabled, 1);
    GetBuiltinAt(self, g_var_view_camera, 0, camera);
    GameValue zero(0.0), amount(0.12), corner(0.03), smoothness(80.0), strength(0.175);
    Game_CallScriptDrop(self, other, qsl_Script_scr_CRT_init_shader,
                        {&camera.v, &zero.v, &amount.v, &one.v, &one.v, &zero.v, &corner.v, &smoothness.v, &one.v,
                         &zero.v, &strength.v});
}

// One step of switching the effect on, again next step until it is on.
GAME_FUNCTION(qsl_Object_obj_CRT_controller_Alarm_0)
{
    GAME_FRAME();
    GameValue state, speed(0.02), zero(0.0), one(1.0);
    Game_CallScript(self, other, state, qsl_Script_scr_CRT_turn_on_effect, {&speed.v});
    Game_SetSelf(self, g_var__crt_on_off_state, &state.v);
    if (Game_Equal(&state.v, &zero.v))
        Game_SetSelfAt(self, g_var_alarm, 0, &one.v);
}

// One step of switching the effect off, again next step until it is off.
GAME_FUNCTION(qsl_Object_obj_CRT_controller_Alarm_1)
{
    GAME_FRAME();
    GameValue state, speed(0.02), one(1.0);
    Game_CallScript(self, other, state, qsl_Script_scr_CRT_turn_off_effect, {&speed.v});
    Game_SetSelf(self, g_var__crt_on_off_state, &state.v);
    if (Game_Equal(&state.v, &one.v))
        Game_SetSelfAt(self, g_var_alarm, 1, &one.v);
}

// The frame's picture, over the whole GUI layer, whose size becomes the picture's.
GAME_FUNCTION(qsl_Object_obj_CRT_controller_Draw_64)
{
    GAME_FRAME();
    GameValue width, height, enabled, surface, camera;
    Game_GetSelf(self, g_var_surface_width, width);
    Game_GetSelf(self, g_var_surface_height, height);
    Game_CallDrop(self, other, g_fn_display_set_gui_size, {&width.v, &height.v});
    Game_GetSelf(self, g_var_crt_shader_enabled, enabled);
    Game_GetSelf(self, g_var_application_surface, surface);
    if (Game_True(&enabled.v)) {
        GetBuiltinAt(self, g_var_view_camera, 0, camera);
        Game_CallScriptDrop(self, other, qsl_Script_scr_CRT_appy_to_surface, {&surface.v, &camera.v});
    } else {
        GameValue origin(0.0);
        Game_CallDrop(self, other, g_fn_draw_surface, {&surface.v, &origin.v, &origin.v});
    }
}
