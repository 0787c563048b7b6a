// The script file increment_stat: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script increment_stat, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_increment_stat)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_increment_stat)
{
    GAME_FRAME();
    Game_BindScript(g_var_increment_stat, qsl_Script_increment_stat);
}
