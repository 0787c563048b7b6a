// The script file create_textevent: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script create_textevent, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_create_textevent)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_create_textevent)
{
    GAME_FRAME();
    Game_BindScript(g_var_create_textevent, qsl_Script_create_textevent);
}
