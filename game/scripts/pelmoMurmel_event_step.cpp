// The script file pelmoMurmel_event_step: its script and its initialiser.
#include "game/presence.h"

// Step: the library runs its callbacks every step, initialised or not.
GAME_FUNCTION(qsl_Script_pelmoMurmel_event_step)
{
    GAME_FRAME();
    RPC_RunCallbacks(self, other);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmoMurmel_event_step)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmoMurmel_event_step, qsl_Script_pelmoMurmel_event_step);
}
