// The script file scr_optionsmenu: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script scr_optionsmenu, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_scr_optionsmenu)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_optionsmenu)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_optionsmenu, qsl_Script_scr_optionsmenu);
}
