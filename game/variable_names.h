// The variable names game code uses, each read and written through its own variable-name entry, which
// the load binds to the runner's id of that name. The game's own names come first (ids from 100000
// in this order until the load binds them), then the builtin variables the game reads.
#pragma once
#include "script/compiled_code.h"

// Global variables named like the scripts the script-file initialisers bind.
#define GAME_SCRIPT_VARIABLES(X) \
    X(SaveCreate) \
    X(SaveLoad) \
    X(SaveHashCreate) \
    X(SaveHashVerify) \
    X(scr_savegame) \
    X(scr_loadgame) \
    X(scr_rewind_game) \
    X(scr_delete_game) \
    X(increment_stat) \
    X(check_achievement) \
    X(vure_rank_up) \
    X(play_song) \
    X(stop_song) \
    X(create_dialogue) \
    X(script_execute_alt) \
    X(reset_dialogue_defaults) \
    X(change_variable) \
    X(bg_change) \
    X(create_textevent) \
    X(create_document_notes) \
    X(create_document_manual) \
    X(draw_text_shadow) \
    X(keyboard_held) \
    X(scr_optionsmenu) \
    X(scr_shopmenu) \
    X(call_script) \
    X(scr_CRT_init_shader) \
    X(scr_CRT_appy_to_surface) \
    X(scr_CRT_turn_on_effect) \
    X(scr_CRT_turn_off_effect) \
    X(start_shake) \
    X(end_shake) \
    X(room_goto_cutscene) \
    X(room_goto_epilogue) \
    X(Sequence1_event_create) \
    X(Sequence1_event_destroy) \
    X(Sequence1_event_clean_up_1) \
    X(Sequence1_event_step_1) \
    X(Sequence1_event_step_begin_1) \
    X(Sequence1_event_step_end_1) \
    X(Sequence1_event_async_system_1) \
    X(pelmoMurmel_event_async_social) \
    X(pelmoMurmel_event_create) \
    X(pelmoMurmel_event_end_step) \
    X(pelmoMurmel_event_step) \
    X(pelmo_murmel_create) \
    X(pelmo_murmel_dummy_function) \
    X(pelmo_murmel_handler_on_ready) \
    X(pelmo_murmel_handler_on_disconnected) \
    X(pelmo_murmel_handler_on_error) \
    X(pelmo_murmel_handler_on_join) \
    X(pelmo_murmel_handler_on_spectate) \
    X(pelmo_murmel_handler_on_join_request) \
    X(pelmo_murmel_respond_to_join) \
    X(pelmo_murmel_set_details) \
    X(pelmo_murmel_set_state) \
    X(pelmo_murmel_set_large_image) \
    X(pelmo_murmel_set_small_image) \
    X(pelmo_murmel_set_party) \
    X(pelmo_murmel_set_timestamps) \
    X(pelmo_murmel_set_join_secret) \
    X(pelmo_murmel_set_match_secret) \
    X(pelmo_murmel_set_spectate_secret) \
    X(qslscripts_unix_timestamp)

// The game's other variables, instance and global alike.
#define GAME_OWN_VARIABLES(X)                                                                          \
    X(SaveValid)                                                                                       \
    X(__pelmo_murmel)                                                                                  \
    X(Discord_initialized)                                                                             \
    X(Is_dirty)                                                                                        \
    X(Is_ready)                                                                                        \
    X(Last_error_code)                                                                                 \
    X(Last_error_msg)                                                                                  \
    X(Handlers)                                                                                        \
    X(Avatars)                                                                                         \
    X(Num_avatars)                                                                                     \
    X(hp)                                                                                              \
    X(max_hp)                                                                                          \
    X(lvl)                                                                                             \
    X(type)                                                                                            \
    X(name)                                                                                            \
    X(lastdmg)                                                                                         \
    X(lastxp)                                                                                          \
    X(grenade_overflow_dmg)                                                                            \
    X(enemylvl)                                                                                        \
    X(p_dmg)                                                                                           \
    X(p_xp)                                                                                            \
    X(g_rank)                                                                                          \
    X(a_rank)                                                                                          \
    X(vure_rank)                                                                                       \
    X(ascend_lvl)                                                                                      \
    X(enemies_defeated)                                                                                \
    X(damage_booster)                                                                                  \
    X(c_dmg)                                                                                           \
    X(autofire)                                                                                        \
    X(turret_l)                                                                                        \
    X(turret_r)                                                                                        \
    X(turret_l_dmg)                                                                                    \
    X(turret_r_dmg)                                                                                    \
    X(grenade_launcher)                                                                                \
    X(support_strike)                                                                                  \
    X(laser_beam)                                                                                      \
    X(blackhole_launcher)                                                                              \
    X(conjured_sword)                                                                                  \
    X(f_boost_a)                                                                                       \
    X(shake)                                                                                           \
    X(camx)                                                                                            \
    X(camy)                                                                                            \
    X(shaking)                                                                                         \
    X(shake_long)                                                                                      \
    X(shake_short)                                                                                     \
    X(em_lvl_text)                                                                                     \
    X(manual_key)                                                                                      \
    X(lmb_count)                                                                                       \
    X(damage)                                                                                          \
    X(alpha)                                                                                           \
    X(auto_f)                                                                                          \
    X(grenade)                                                                                         \
    X(manual_shot_count)                                                                               \
    X(improve_bullet_speed)                                                                            \
    X(pause)                                                                                           \
    X(times_to_rewind)                                                                                 \
    X(p_max_xp)                                                                                        \
    X(laser_c)                                                                                         \
    X(laser_c_m)                                                                                       \
    X(grow)                                                                                            \
    X(xx)                                                                                              \
    X(yy)                                                                                              \
    X(fire)                                                                                            \
    X(random_chance)                                                                                   \
    X(dps)

// Builtin variables the game reads.
#define GAME_BUILTIN_VARIABLES(X)                                                                      \
    X(async_load)                                                                                      \
    X(id)                                                                                              \
    X(x)                                                                                               \
    X(y)                                                                                               \
    X(depth)                                                                                           \
    X(sprite_index)                                                                                    \
    X(image_angle)                                                                                     \
    X(image_xscale)                                                                                    \
    X(image_index)                                                                                     \
    X(speed)                                                                                           \
    X(direction)                                                                                       \
    X(mouse_x)                                                                                         \
    X(mouse_y)                                                                                         \
    X(view_camera)

#define GAME_VARIABLE_DECLARE(name) extern VariableNameEntry g_var_##name;
// A name may stand only once across all three lists. A repeat passes here, because an extern
// declaration may be repeated, but fails in variable_names.cpp, where the entry would be defined
// twice. Which list a name goes into matters: the first two give it an id from 100000 and count it
// in g_GameVariableCount, the builtin list gives it -1 and leaves it out. An entry does not say
// whose variable it is; the accessor chooses that, as when SaveValid is read with Game_GetGlobal
// and vure_rank with Game_GetObject.
GAME_SCRIPT_VARIABLES(GAME_VARIABLE_DECLARE)
GAME_OWN_VARIABLES(GAME_VARIABLE_DECLARE)
GAME_BUILTIN_VARIABLES(GAME_VARIABLE_DECLARE)
#undef GAME_VARIABLE_DECLARE

// The number of the game's own names (script variables and the others).
extern const int32_t g_GameVariableCount;
// Every entry, the game's own first, null-terminated.
extern VariableNameEntry* g_GameVariableNames[];
