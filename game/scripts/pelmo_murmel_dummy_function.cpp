// The script file pelmo_murmel_dummy_function: its script and its initialiser.
#include "game/presence.h"

// The handler every slot holds until another is registered: reads its value, does nothing.
GAME_FUNCTION(qsl_Script_pelmo_murmel_dummy_function)
{
    GAME_FRAME();
    GameValue value;
    if (argc > 0)
        value.Set(args[0]);
    else
        value.SetReal(0);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_dummy_function)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_dummy_function, qsl_Script_pelmo_murmel_dummy_function);
}
