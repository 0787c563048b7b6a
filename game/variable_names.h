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
    X(Num_avatars)                                                                              \
    X(amplitude)                                                                                \
    X(audio_c)                                                                                  \
    X(boxHeight)                                                                                \
    X(boxWidth)                                                                                 \
    X(breakpoints)                                                                              \
    X(c)                                                                                        \
    X(charCount)                                                                                \
    X(charSize)                                                                                 \
    X(choice)                                                                                   \
    X(choice_col)                                                                               \
    X(choice_snd_effect)                                                                        \
    X(chosen)                                                                                   \
    X(creator)                                                                                  \
    X(default_col)                                                                              \
    X(dialogue_box)                                                                             \
    X(down_key)                                                                                 \
    X(effects)                                                                                  \
    X(effects_al)                                                                               \
    X(effects_p)                                                                                \
    X(emote_sprite)                                                                             \
    X(emotes)                                                                                   \
    X(emotion)                                                                                  \
    X(executeScript)                                                                            \
    X(fade)                                                                                     \
    X(finished_effect)                                                                          \
    X(finishede_count)                                                                          \
    X(finishede_num)                                                                            \
    X(finishede_spd)                                                                            \
    X(font)                                                                                     \
    X(freq)                                                                                     \
    X(gb_diff)                                                                                  \
    X(gui_height)                                                                               \
    X(gui_width)                                                                                \
    X(interact_key)                                                                             \
    X(letter)                                                                                   \
    X(mode)                                                                                     \
    X(myFont)                                                                                   \
    X(myName)                                                                                   \
    X(myPortrait)                                                                               \
    X(myPortraitIdle)                                                                           \
    X(myPortraitIdle_x)                                                                         \
    X(myPortraitIdle_y)                                                                         \
    X(myPortraitTalk)                                                                           \
    X(myPortraitTalk_x)                                                                         \
    X(myPortraitTalk_y)                                                                         \
    X(myTextbox)                                                                                \
    X(myVoice)                                                                                  \
    X(name)                                                                                     \
    X(name_box)                                                                                 \
    X(name_box_text_x)                                                                          \
    X(name_box_text_y)                                                                          \
    X(name_box_x)                                                                               \
    X(name_box_y)                                                                               \
    X(name_col)                                                                                 \
    X(name_font)                                                                                \
    X(nextline)                                                                                 \
    X(open_mouth_frame)                                                                         \
    X(page)                                                                                     \
    X(pause)                                                                                    \
    X(portrait)                                                                                 \
    X(portraitWidth)                                                                            \
    X(portrait_frame)                                                                           \
    X(portrait_idle)                                                                            \
    X(portrait_idle_c)                                                                          \
    X(portrait_idle_n)                                                                          \
    X(portrait_idle_s)                                                                          \
    X(portrait_idle_x)                                                                          \
    X(portrait_idle_y)                                                                          \
    X(portrait_talk)                                                                            \
    X(portrait_talk_c)                                                                          \
    X(portrait_talk_n)                                                                          \
    X(portrait_talk_s)                                                                          \
    X(portrait_talk_x)                                                                          \
    X(portrait_talk_y)                                                                          \
    X(pos_x)                                                                                    \
    X(pos_y)                                                                                    \
    X(priority_snd_effect)                                                                      \
    X(scale)                                                                                    \
    X(select_col)                                                                               \
    X(select_snd_effect)                                                                        \
    X(speaker)                                                                                  \
    X(str_len)                                                                                  \
    X(stringHeight)                                                                             \
    X(t)                                                                                        \
    X(text)                                                                                     \
    X(text_NE)                                                                                  \
    X(text_col)                                                                                 \
    X(text_col_al)                                                                              \
    X(text_col_p)                                                                               \
    X(text_speed)                                                                               \
    X(text_speed_al)                                                                            \
    X(text_speed_c)                                                                             \
    X(timer)                                                                                    \
    X(type)                                                                                     \
    X(up_key)                                                                                   \
    X(voice)                                                                                    \
    X(x_buffer)                                                                                 \
    X(y_buffer)                                                                                 \
    X(myText)                                                                                   \
    X(mySpeaker)                                                                                \
    X(myEffects)                                                                                \
    X(myTextSpeed)                                                                              \
    X(myTypes)                                                                                  \
    X(myNextLine)                                                                               \
    X(myScripts)                                                                                \
    X(myTextCol)                                                                                \
    X(myEmotion)                                                                                \
    X(myEmote)                                                                                  \
    X(playerobject)                                                                             \
    X(detection_radius)                                                                         \
    X(choice_variable)                                                                          \
    X(spd)                                                                                      \
    X(moveX)                                                                                    \
    X(moveY)                                                                                    \
    X(input_left)                                                                               \
    X(input_right)                                                                              \
    X(input_up)                                                                                 \
    X(input_down)                                                                               \
    X(ap)                                                                                       \
    X(knows_vodi)

// Builtin variables the game reads.
#define GAME_BUILTIN_VARIABLES(X)                                                                      \
    X(async_load)                                                                                      \
    X(id)                                                                                       \
    X(alarm)                                                                                    \
    X(image_alpha)                                                                              \
    X(image_index)                                                                              \
    X(image_speed)                                                                              \
    X(room_speed)                                                                               \
    X(sprite_height)                                                                            \
    X(sprite_index)                                                                             \
    X(x)                                                                                        \
    X(y)

#define GAME_VARIABLE_DECLARE(name) extern VariableNameEntry g_var_##name;
GAME_SCRIPT_VARIABLES(GAME_VARIABLE_DECLARE)
GAME_OWN_VARIABLES(GAME_VARIABLE_DECLARE)
GAME_BUILTIN_VARIABLES(GAME_VARIABLE_DECLARE)
#undef GAME_VARIABLE_DECLARE

// The number of the game's own names (script variables and the others).
extern const int32_t g_GameVariableCount;
// Every entry, the game's own first, null-terminated.
extern VariableNameEntry* g_GameVariableNames[];
