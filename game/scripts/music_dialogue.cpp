// The script file music_dialogue: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script play_song, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_play_song)
{
    GAME_FRAME();
}

// least real: the script stop_song, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_stop_song)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_music_dialogue)
{
    GAME_FRAME();
    Game_BindScript(g_var_play_song, qsl_Script_play_song);
    Game_BindScript(g_var_stop_song, qsl_Script_stop_song);
}
