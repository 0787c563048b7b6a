// The script file pelmo_murmel_handler_on_join: its script and its initialiser.
#include "game/presence.h"

// Registers the handler of "join" events (slot 3) with its user value.
GAME_FUNCTION(qsl_Script_pelmo_murmel_handler_on_join)
{
    GAME_FRAME();
    Presence_SetHandler(self, other, argc, args, 3);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_handler_on_join)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_handler_on_join, qsl_Script_pelmo_murmel_handler_on_join);
}
