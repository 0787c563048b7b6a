// The script file scr_shopmenu: its script and its initialiser.
#include "game/game_code.h"

// Looks at the caller's selected row and does nothing with it; answers undefined.
GAME_FUNCTION(qsl_Script_scr_shopmenu)
{
    GAME_FRAME();
    GameValue mpos;
    Game_GetSelf(self, g_var_mpos, mpos);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_shopmenu)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_shopmenu, qsl_Script_scr_shopmenu);
}
