// The script file room_goto_epilogue: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script room_goto_epilogue, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_room_goto_epilogue)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_room_goto_epilogue)
{
    GAME_FRAME();
    Game_BindScript(g_var_room_goto_epilogue, qsl_Script_room_goto_epilogue);
}
