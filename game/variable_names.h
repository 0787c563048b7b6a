// The variable names game code uses, each read and written through its own variable-name entry, which
// the load binds to the runner's id of that name. The game's own names come first (ids from 100000
// in this order until the load binds them), then the builtin variables the game reads.
#pragma once
#include "script/compiled_code.h"

// Global variables named like the scripts the script-file initialisers bind.
#define GAME_SCRIPT_VARIABLES(X) \
    X(SaveCreate)                                                                                      \
    X(SaveLoad)                                                                                        \
    X(SaveHashCreate)                                                                                  \
    X(SaveHashVerify)                                                                                  \
    X(scr_savegame)                                                                                    \
    X(scr_loadgame)                                                                                    \
    X(scr_rewind_game)                                                                                 \
    X(scr_delete_game)                                                                                 \
    X(increment_stat)                                                                                  \
    X(check_achievement)                                                                               \
    X(vure_rank_up)                                                                                    \
    X(play_song)                                                                                       \
    X(stop_song)                                                                                       \
    X(create_dialogue)                                                                                 \
    X(script_execute_alt)                                                                              \
    X(reset_dialogue_defaults)                                                                         \
    X(change_variable)                                                                                 \
    X(bg_change)                                                                                       \
    X(create_textevent)                                                                                \
    X(create_document_notes)                                                                           \
    X(create_document_manual)                                                                          \
    X(draw_text_shadow)                                                                                \
    X(keyboard_held)                                                                                   \
    X(scr_optionsmenu)                                                                                 \
    X(scr_shopmenu)                                                                                    \
    X(call_script)                                                                                     \
    X(scr_CRT_init_shader)                                                                             \
    X(scr_CRT_appy_to_surface)                                                                         \
    X(scr_CRT_turn_on_effect)                                                                          \
    X(scr_CRT_turn_off_effect)                                                                         \
    X(start_shake)                                                                                     \
    X(end_shake)                                                                                       \
    X(room_goto_cutscene)                                                                              \
    X(room_goto_epilogue)                                                                              \
    X(Sequence1_event_create)                                                                          \
    X(Sequence1_event_destroy)                                                                         \
    X(Sequence1_event_clean_up_1)                                                                      \
    X(Sequence1_event_step_1)                                                                          \
    X(Sequence1_event_step_begin_1)                                                                    \
    X(Sequence1_event_step_end_1)                                                                      \
    X(Sequence1_event_async_system_1)                                                                  \
    X(pelmoMurmel_event_async_social)                                                                  \
    X(pelmoMurmel_event_create)                                                                        \
    X(pelmoMurmel_event_end_step)                                                                      \
    X(pelmoMurmel_event_step)                                                                          \
    X(pelmo_murmel_create)                                                                             \
    X(pelmo_murmel_dummy_function)                                                                     \
    X(pelmo_murmel_handler_on_ready)                                                                   \
    X(pelmo_murmel_handler_on_disconnected)                                                            \
    X(pelmo_murmel_handler_on_error)                                                                   \
    X(pelmo_murmel_handler_on_join)                                                                    \
    X(pelmo_murmel_handler_on_spectate)                                                                \
    X(pelmo_murmel_handler_on_join_request)                                                            \
    X(pelmo_murmel_respond_to_join)                                                                    \
    X(pelmo_murmel_set_details)                                                                        \
    X(pelmo_murmel_set_state)                                                                          \
    X(pelmo_murmel_set_large_image)                                                                    \
    X(pelmo_murmel_set_small_image)                                                                    \
    X(pelmo_murmel_set_party)                                                                          \
    X(pelmo_murmel_set_timestamps)                                                                     \
    X(pelmo_murmel_set_join_secret)                                                                    \
    X(pelmo_murmel_set_match_secret)                                                                   \
    X(pelmo_murmel_set_spectate_secret)                                                                \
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
    X(p_lvl)                                                                                           \
    X(p_max_xp)                                                                                        \
    X(sp)                                                                                              \
    X(ap)                                                                                              \
    X(finish)                                                                                          \
    X(grounding)                                                                                       \
    X(grounding_max)                                                                                   \
    X(adamant)                                                                                         \
    X(adamant_max)                                                                                     \
    X(therapeutic)                                                                                     \
    X(therapeutic_max)                                                                                 \
    X(t_rank)                                                                                          \
    X(optimistic)                                                                                      \
    X(optimistic_max)                                                                                  \
    X(o_rank)                                                                                          \
    X(dialogue_part)                                                                                   \
    X(knows_vodi)                                                                                      \
    X(faux_real)                                                                                       \
    X(vure_talk)                                                                                       \
    X(autofire_c)                                                                                      \
    X(autofire_c_m)                                                                                    \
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
    X(dps)                                                                                             \
    X(popupList)                                                                                       \
    X(Popup)                                                                                           \
    X(List)                                                                                            \
    X(Alpha)                                                                                           \
    X(Offset)                                                                                          \
    X(Offset_h)                                                                                        \
    X(Value)                                                                                           \
    X(Tick)                                                                                            \
    X(Render)                                                                                          \
    X(turret_c)                                                                                        \
    X(turret_c_m)                                                                                      \
    X(support_strike_c)                                                                                \
    X(support_strike_c_m)                                                                              \
    X(random_chance)                                                                                   \
    X(conjured_sword_c)                                                                                \
    X(conjured_sword_c_m)                                                                              \
    X(grenade_c)                                                                                       \
    X(grenade_c_m)                                                                                     \
    X(laser_c)                                                                                         \
    X(laser_c_m)                                                                                       \
    X(blackhole_c)                                                                                     \
    X(blackhole_c_m)                                                                                   \
    X(auto_fire_rof)                                                                                   \
    X(improve_rof)                                                                                     \
    X(cellphone)                                                                                       \
    X(training_manual)                                                                                 \
    X(courage_book)                                                                                    \
    X(healing_book)                                                                                    \
    X(optimism_book)                                                                                   \
    X(vure_notes)                                                                                      \
    X(dizorezi_navigator_manual)                                                                       \
    X(dizorezi_navigator_pt1)                                                                          \
    X(dizorezi_navigator_pt2)                                                                          \
    X(dizorezi_navigator_pt3)                                                                          \
    X(dizorezi_navigator_pt4)                                                                          \
    X(improve_bullet_speed)                                                                            \
    X(game_playtime)                                                                                   \
    X(last_level_before_t_rank)                                                                        \
    X(total_ap_spent)                                                                                  \
    X(total_sp_spent)                                                                                  \
    X(manual_shot_count)                                                                               \
    X(f_boost_count)                                                                                   \
    X(current_run_number)                                                                              \
    X(can_call)                                                                                        \
    X(can_click)                                                                                       \
    X(demo)                                                                                            \
    X(audio_volume)                                                                                    \
    X(music_volume)                                                                                    \
    X(day_month)                                                                                       \
    X(auto_saves)                                                                                      \
    X(auto_level)                                                                                      \
    X(steam_api)                                                                                       \
    X(achievement_buff)                                                                                \
    X(log)                                                                                             \
    X(logcount)                                                                                        \
    X(logtimer)                                                                                        \
    X(max_logs)                                                                                        \
    X(logA)                                                                                            \
    X(sp_collect)                                                                                      \
    X(sfx_loaded)                                                                                      \
    X(music_loaded)                                                                                    \
    X(song_playing)                                                                                    \
    X(tag)                                                                                             \
    X(txt_description)                                                                                 \
    X(live_init)                                                                                       \
    X(live_update)                                                                                     \
    X(live_async_http)

// Builtin variables the game reads.
#define GAME_BUILTIN_VARIABLES(X)                                                                      \
    X(async_load)                                                                                      \
    X(id)                                                                                              \
    X(x)                                                                                               \
    X(y)                                                                                               \
    X(depth)                                                                                           \
    X(sprite_index)                                                                                    \
    X(image_angle)                                                                                     \
    X(view_camera)                                                                                     \
    X(room_speed)

#define GAME_VARIABLE_DECLARE(name) extern VariableNameEntry g_var_##name;
GAME_SCRIPT_VARIABLES(GAME_VARIABLE_DECLARE)
GAME_OWN_VARIABLES(GAME_VARIABLE_DECLARE)
GAME_BUILTIN_VARIABLES(GAME_VARIABLE_DECLARE)
#undef GAME_VARIABLE_DECLARE

// The number of the game's own names (script variables and the others).
extern const int32_t g_GameVariableCount;
// Every entry, the game's own first, null-terminated.
extern VariableNameEntry* g_GameVariableNames[];
