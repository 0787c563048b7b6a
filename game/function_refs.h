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
    X(audio_play_sound, "audio_play_sound")                                                            \
    X(draw_healthbar, "draw_healthbar")                                                                \
    X(draw_set_font, "draw_set_font")                                                                  \
    X(draw_text_color, "draw_text_color")                                                              \
    X(draw_text, "draw_text")                                                                          \
    X(file_exists, "file_exists")                                                                      \
    X(room_goto, "room_goto")                                                                          \
    X(copy_static, "@@CopyStatic@@")                                                                   \
    X(new_object, "@@NewQSLObject@@")                                                                  \
    X(ds_list_add, "ds_list_add")                                                                      \
    X(ds_list_create, "ds_list_create")                                                                \
    X(ds_list_delete, "ds_list_delete")                                                                \
    X(ds_list_destroy, "ds_list_destroy")                                                              \
    X(ds_list_find_index, "ds_list_find_index")                                                        \
    X(ds_list_find_value, "ds_list_find_value")                                                        \
    X(ds_list_size, "ds_list_size")                                                                    \
    X(draw_set_halign, "draw_set_halign")                                                              \
    X(draw_set_valign, "draw_set_valign")                                                              \
    X(draw_text_colour, "draw_text_colour")                                                            \
    X(alarm_set, "alarm_set")                                                                          \
    X(camera_get_view_x, "camera_get_view_x")                                                          \
    X(camera_get_view_y, "camera_get_view_y")                                                          \
    X(camera_set_view_pos, "camera_set_view_pos")                                                      \
    X(event_user, "event_user")                                                                        \
    X(instance_destroy, "instance_destroy")                                                            \
    X(irandom_range, "irandom_range")                                                                  \
    X(random_range, "random_range")                                                                    \
    X(round, "round")                                                                                  \
    X(script_execute, "script_execute")                                                                \
    X(show_debug_message, "show_debug_message")                                                        \
    X(string, "string")                                                                                \
    X(file_delete, "file_delete")                                                                      \
    X(file_rename, "file_rename")                                                                      \
    X(file_copy, "file_copy")                                                                          \
    X(ini_open, "ini_open")                                                                            \
    X(ini_open_from_string, "ini_open_from_string")                                                    \
    X(ini_close, "ini_close")                                                                          \
    X(ini_write_real, "ini_write_real")                                                                \
    X(ini_read_string, "ini_read_string")                                                              \
    X(ini_key_exists, "ini_key_exists")                                                                \
    X(buffer_load, "buffer_load")                                                                      \
    X(buffer_save, "buffer_save")                                                                      \
    X(buffer_create, "buffer_create")                                                                  \
    X(buffer_delete, "buffer_delete")                                                                  \
    X(buffer_get_size, "buffer_get_size")                                                              \
    X(buffer_peek, "buffer_peek")                                                                      \
    X(buffer_poke, "buffer_poke")                                                                      \
    X(buffer_write, "buffer_write")                                                                    \
    X(buffer_read, "buffer_read")                                                                      \
    X(buffer_md5, "buffer_md5")                                                                        \
    X(md5_file, "md5_file")                                                                            \
    X(filename_change_ext, "filename_change_ext")                                                      \
    X(steam_initialised, "steam_initialised")                                                          \
    X(steam_upload_score, "steam_upload_score")                                                        \
    X(steam_get_achievement, "steam_get_achievement")                                                  \
    X(steam_set_achievement, "steam_set_achievement")                                                  \
    X(audio_stop_all, "audio_stop_all")                                                                \
    X(audio_stop_sound, "audio_stop_sound")                                                            \
    X(audio_group_is_loaded, "audio_group_is_loaded")                                                  \
    X(audio_group_load, "audio_group_load")                                                            \
    X(audio_group_set_gain, "audio_group_set_gain")                                                    \
    X(show_message_async, "show_message_async")                                                        \
    X(game_restart, "game_restart")                                                                    \
    X(array_length, "array_length")                                                                    \
    X(script_pelmo_murmel_dummy_function, "qsl_Script_pelmo_murmel_dummy_function")                    \
    X(array_copy, "array_copy")                                                                        \
    X(array_length_1d, "array_length_1d")                                                              \
    X(display_get_gui_height, "display_get_gui_height")                                                \
    X(display_get_gui_width, "display_get_gui_width")                                                  \
    X(draw_sprite, "draw_sprite")                                                                      \
    X(draw_sprite_ext, "draw_sprite_ext")                                                              \
    X(draw_text_ext_color, "draw_text_ext_color")                                                      \
    X(draw_text_transformed_color, "draw_text_transformed_color")                                      \
    X(instance_create_layer, "instance_create_layer")                                                  \
    X(instance_number, "instance_number")                                                              \
    X(keyboard_check_pressed, "keyboard_check_pressed")                                                \
    X(make_colour_hsv, "make_colour_hsv")                                                              \
    X(sprite_get_height, "sprite_get_height")                                                          \
    X(sprite_get_number, "sprite_get_number")                                                          \
    X(sprite_get_speed, "sprite_get_speed")                                                            \
    X(sprite_get_width, "sprite_get_width")                                                            \
    X(string_char_at, "string_char_at")                                                                \
    X(string_copy, "string_copy")                                                                      \
    X(string_height, "string_height")                                                                  \
    X(string_length, "string_length")                                                                  \
    X(string_lower, "string_lower")                                                                    \
    X(string_width, "string_width")                                                                    \
    X(variable_instance_exists, "variable_instance_exists")                                            \
    X(point_in_rectangle, "point_in_rectangle")                                                        \
    X(keyboard_check, "keyboard_check")                                                                \
    X(point_direction, "point_direction")                                                              \
    X(lengthdir_x, "lengthdir_x")                                                                      \
    X(lengthdir_y, "lengthdir_y")                                                                      \
    X(draw_self, "draw_self")                                                                          \
    X(file_text_open_write, "file_text_open_write")                                                    \
    X(file_text_write_string, "file_text_write_string")                                                \
    X(file_text_close, "file_text_close")                                                              \
    X(variable_instance_set, "variable_instance_set")                                                  \
    X(script_change_variable, "qsl_Script_change_variable")

#define GAME_FUNCTION_REF_DECLARE(entry, name) extern FunctionRefEntry g_fn_##entry;
GAME_FUNCTION_REFS(GAME_FUNCTION_REF_DECLARE)
#undef GAME_FUNCTION_REF_DECLARE

// Every entry, null-terminated.
extern FunctionRefEntry* g_GameFunctionRefs[];
