// The script file change_variable: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script change_variable, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_change_variable)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_change_variable)
{
    GAME_FRAME();
    Game_BindScript(g_var_change_variable, qsl_Script_change_variable);
}
