// The script file draw_text_shadow: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script draw_text_shadow, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_draw_text_shadow)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_draw_text_shadow)
{
    GAME_FRAME();
    Game_BindScript(g_var_draw_text_shadow, qsl_Script_draw_text_shadow);
}
