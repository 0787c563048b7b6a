// The script file call_script: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script call_script, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_call_script)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_call_script)
{
    GAME_FRAME();
    Game_BindScript(g_var_call_script, qsl_Script_call_script);
}
