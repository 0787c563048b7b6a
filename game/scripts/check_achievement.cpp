// The script file check_achievement: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script check_achievement, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_check_achievement)
{
    GAME_FRAME();
}

// least real: the script vure_rank_up, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_vure_rank_up)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_check_achievement)
{
    GAME_FRAME();
    Game_BindScript(g_var_check_achievement, qsl_Script_check_achievement);
    Game_BindScript(g_var_vure_rank_up, qsl_Script_vure_rank_up);
}
