// The script file pelmoMurmel_event_create: its script and its initialiser.
#include "game/presence.h"

// Create of the presence instance: nothing initialised, nothing to publish.
GAME_FUNCTION(qsl_Script_pelmoMurmel_event_create)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_Discord_initialized, 0);
    Game_SetSelfReal(self, g_var_Is_dirty, 0);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmoMurmel_event_create)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmoMurmel_event_create, qsl_Script_pelmoMurmel_event_create);
}
