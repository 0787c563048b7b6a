// The script file bg_change: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script bg_change, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_bg_change)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_bg_change)
{
    GAME_FRAME();
    Game_BindScript(g_var_bg_change, qsl_Script_bg_change);
}
