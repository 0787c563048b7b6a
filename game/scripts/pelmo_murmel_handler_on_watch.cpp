// The script pelmo_murmel_handler_on_spectate and its initialiser (the file is named for watching).
#include "game/presence.h"

// Registers the handler of "spectate" events (slot 4) with its user value.
GAME_FUNCTION(qsl_Script_pelmo_murmel_handler_on_spectate)
{
    GAME_FRAME();
    Presence_SetHandler(self, other, argc, args, 4);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_handler_on_spectate)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_handler_on_spectate, qsl_Script_pelmo_murmel_handler_on_spectate);
}
