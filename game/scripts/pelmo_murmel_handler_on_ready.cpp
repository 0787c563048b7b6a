// The script file pelmo_murmel_handler_on_ready: its script and its initialiser.
#include "game/presence.h"

// Registers the handler of "ready" events (slot 0) with its user value.
GAME_FUNCTION(qsl_Script_pelmo_murmel_handler_on_ready)
{
    GAME_FRAME();
    Presence_SetHandler(self, other, argc, args, 0);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_handler_on_ready)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_handler_on_ready, qsl_Script_pelmo_murmel_handler_on_ready);
}
