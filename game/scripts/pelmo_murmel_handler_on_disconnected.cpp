// The script file pelmo_murmel_handler_on_disconnected: its script and its initialiser.
#include "game/presence.h"

// Registers the handler of "disconnected" events (slot 1) with its user value.
GAME_FUNCTION(qsl_Script_pelmo_murmel_handler_on_disconnected)
{
    GAME_FRAME();
    Presence_SetHandler(self, other, argc, args, 1);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_handler_on_disconnected)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_handler_on_disconnected, qsl_Script_pelmo_murmel_handler_on_disconnected);
}
