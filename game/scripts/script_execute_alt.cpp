// The script file script_execute_alt: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script script_execute_alt, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_script_execute_alt)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_script_execute_alt)
{
    GAME_FRAME();
    Game_BindScript(g_var_script_execute_alt, qsl_Script_script_execute_alt);
}
