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
    X(keyboard_check_pressed, "keyboard_check_pressed")                                                \
    X(mouse_check_button_pressed, "mouse_check_button_pressed")                                        \
    X(position_meeting, "position_meeting")                                                            \
    X(draw_set_colour, "draw_set_colour")                                                              \
    X(draw_set_halign, "draw_set_halign")                                                              \
    X(point_distance, "point_distance")                                                                \
    X(move_towards_point, "move_towards_point")                                                        \
    X(point_direction, "point_direction")                                                              \
    X(effect_create_above, "effect_create_above")                                                      \
    X(script_pelmo_murmel_dummy_function, "qsl_Script_pelmo_murmel_dummy_function")

// Turns one list line into one declaration, so X(round, "round") becomes extern FunctionRefEntry
// g_fn_round;. The quoted name is ignored here and matters only in function_refs.cpp, where it
// initialises the entry. The extern is essential: without it each source that includes this header
// would define its own copy of every entry, and the link would fail on duplicate symbols. The
// first column is pasted onto g_fn_, so it must form a valid identifier, while the second is an
// ordinary string and may hold characters that an identifier cannot, as the new_array line shows.
#define GAME_FUNCTION_REF_DECLARE(entry, name) extern FunctionRefEntry g_fn_##entry;
// Expands the list into the declarations that let game code write g_fn_instance_exists and the
// like. function_refs.cpp expands the same list twice more, once for the definitions and once for
// the pointer table, so a single added line declares, defines and registers an entry, and the
// table follows the list's order. Every line of the list but the last needs its trailing
// backslash, or the macro ends early and the lines below it become stray code. An entry name may
// appear only once: a repeated declaration would compile here, but the repeated definition in
// function_refs.cpp would not.
GAME_FUNCTION_REFS(GAME_FUNCTION_REF_DECLARE)
#undef GAME_FUNCTION_REF_DECLARE

// Every entry, null-terminated.
extern FunctionRefEntry* g_GameFunctionRefs[];
