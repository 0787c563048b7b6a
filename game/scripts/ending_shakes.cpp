// The script file ending_shakes: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script start_shake, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_start_shake)
{
    GAME_FRAME();
}

// least real: the script end_shake, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_end_shake)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_ending_shakes)
{
    GAME_FRAME();
    Game_BindScript(g_var_start_shake, qsl_Script_start_shake);
    Game_BindScript(g_var_end_shake, qsl_Script_end_shake);
}
