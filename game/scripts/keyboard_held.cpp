// The script file keyboard_held: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script keyboard_held, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_keyboard_held)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_keyboard_held)
{
    GAME_FRAME();
    Game_BindScript(g_var_keyboard_held, qsl_Script_keyboard_held);
}
