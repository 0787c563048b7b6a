// The script file scr_data: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script scr_savegame, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_scr_savegame)
{
    GAME_FRAME();
}

// least real: the script scr_loadgame, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_scr_loadgame)
{
    GAME_FRAME();
}

// least real: the script scr_rewind_game, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_scr_rewind_game)
{
    GAME_FRAME();
}

// least real: the script scr_delete_game, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_scr_delete_game)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_data)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_savegame, qsl_Script_scr_savegame);
    Game_BindScript(g_var_scr_loadgame, qsl_Script_scr_loadgame);
    Game_BindScript(g_var_scr_rewind_game, qsl_Script_scr_rewind_game);
    Game_BindScript(g_var_scr_delete_game, qsl_Script_scr_delete_game);
}
