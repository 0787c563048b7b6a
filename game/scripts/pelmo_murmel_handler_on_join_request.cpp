// The script file pelmo_murmel_handler_on_join_request: its script and its initialiser.
#include "game/presence.h"

// Registers the handler of "join_request" events (slot 5) with its user value.
GAME_FUNCTION(qsl_Script_pelmo_murmel_handler_on_join_request)
{
    GAME_FRAME();
    Presence_SetHandler(self, other, argc, args, 5);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_handler_on_join_request)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_handler_on_join_request, qsl_Script_pelmo_murmel_handler_on_join_request);
}
