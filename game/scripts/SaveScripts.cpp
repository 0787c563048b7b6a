// The script file SaveScripts: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script SaveCreate, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_SaveCreate)
{
    GAME_FRAME();
}

// least real: the script SaveLoad, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_SaveLoad)
{
    GAME_FRAME();
}

// least real: the script SaveHashCreate, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_SaveHashCreate)
{
    GAME_FRAME();
}

// least real: the script SaveHashVerify, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_SaveHashVerify)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_SaveScripts)
{
    GAME_FRAME();
    Game_BindScript(g_var_SaveCreate, qsl_Script_SaveCreate);
    Game_BindScript(g_var_SaveLoad, qsl_Script_SaveLoad);
    Game_BindScript(g_var_SaveHashCreate, qsl_Script_SaveHashCreate);
    Game_BindScript(g_var_SaveHashVerify, qsl_Script_SaveHashVerify);
    GameValue valid(1.0);
    Game_SetGlobal(g_var_SaveValid, &valid.v);
}
