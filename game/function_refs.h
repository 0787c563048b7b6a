// The builtins and scripts game code calls, each through its own function-reference entry, which the
// load resolves by name. Add a line here for every further name the game calls.
#pragma once
#include "script/compiled_code.h"

// X(entry, "name")
#define GAME_FUNCTION_REFS(X)                                                                          \
    X(array_create, "array_create")                                                                    \
    X(new_array, "@@NewQSLArray@@")                                                                    \
    X(date_current_datetime, "date_current_datetime")                                                  \
    X(date_get_timezone, "date_get_timezone")                                                          \
    X(date_second_span, "date_second_span")                                                            \
    X(date_set_timezone, "date_set_timezone")                                                          \
    X(ds_map_find_value, "ds_map_find_value")                                                          \
    X(extension_stubfunc_real, "extension_stubfunc_real")                                              \
    X(instance_create_depth, "instance_create_depth")                                                  \
    X(instance_exists, "instance_exists")                                                              \
    X(round, "round")                                                                                  \
    X(script_execute, "script_execute")                                                                \
    X(show_debug_message, "show_debug_message")                                                        \
    X(string, "string")                                                                                \
    X(script_pelmo_murmel_dummy_function, "qsl_Script_pelmo_murmel_dummy_function") \
    X(array_copy, "array_copy")                                                               \
    X(array_length_1d, "array_length_1d")                                                     \
    X(audio_play_sound, "audio_play_sound")                                                   \
    X(display_get_gui_height, "display_get_gui_height")                                       \
    X(display_get_gui_width, "display_get_gui_width")                                         \
    X(draw_set_font, "draw_set_font")                                                         \
    X(draw_set_halign, "draw_set_halign")                                                     \
    X(draw_set_valign, "draw_set_valign")                                                     \
    X(draw_sprite, "draw_sprite")                                                             \
    X(draw_sprite_ext, "draw_sprite_ext")                                                     \
    X(draw_text, "draw_text")                                                                 \
    X(draw_text_color, "draw_text_color")                                                     \
    X(draw_text_ext_color, "draw_text_ext_color")                                             \
    X(draw_text_transformed_color, "draw_text_transformed_color")                             \
    X(instance_create_layer, "instance_create_layer")                                         \
    X(instance_destroy, "instance_destroy")                                                   \
    X(instance_number, "instance_number")                                                     \
    X(keyboard_check_pressed, "keyboard_check_pressed")                                       \
    X(make_colour_hsv, "make_colour_hsv")                                                     \
    X(random_range, "random_range")                                                           \
    X(sprite_get_height, "sprite_get_height")                                                 \
    X(sprite_get_number, "sprite_get_number")                                                 \
    X(sprite_get_speed, "sprite_get_speed")                                                   \
    X(sprite_get_width, "sprite_get_width")                                                   \
    X(string_char_at, "string_char_at")                                                       \
    X(string_copy, "string_copy")                                                             \
    X(string_height, "string_height")                                                         \
    X(string_length, "string_length")                                                         \
    X(string_lower, "string_lower")                                                           \
    X(string_width, "string_width")                                                           \
    X(variable_instance_exists, "variable_instance_exists")                                   \
    X(point_in_rectangle, "point_in_rectangle")                                               \
    X(keyboard_check, "keyboard_check")                                                       \
    X(point_direction, "point_direction")                                                     \
    X(lengthdir_x, "lengthdir_x")                                                             \
    X(lengthdir_y, "lengthdir_y")                                                             \
    X(draw_self, "draw_self")                                                                 \
    X(file_text_open_write, "file_text_open_write")                                           \
    X(file_text_write_string, "file_text_write_string")                                       \
    X(file_text_close, "file_text_close")                                                     \
    X(variable_instance_set, "variable_instance_set")                                         \
    X(script_change_variable, "qsl_Script_change_variable")

#define GAME_FUNCTION_REF_DECLARE(entry, name) extern FunctionRefEntry g_fn_##entry;
GAME_FUNCTION_REFS(GAME_FUNCTION_REF_DECLARE)
#undef GAME_FUNCTION_REF_DECLARE

// Every entry, null-terminated.
extern FunctionRefEntry* g_GameFunctionRefs[];
