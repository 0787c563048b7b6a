// The script file reset_dialogue_defaults: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script reset_dialogue_defaults, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_reset_dialogue_defaults)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_reset_dialogue_defaults)
{
    GAME_FRAME();
    Game_BindScript(g_var_reset_dialogue_defaults, qsl_Script_reset_dialogue_defaults);
}
