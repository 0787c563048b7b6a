// The script file room_goto_cutscene: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script room_goto_cutscene, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_room_goto_cutscene)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_room_goto_cutscene)
{
    GAME_FRAME();
    Game_BindScript(g_var_room_goto_cutscene, qsl_Script_room_goto_cutscene);
}
