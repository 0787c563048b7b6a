// The script file pelmoMurmel_event_end_step: its script and its initialiser.
#include "game/presence.h"

// End Step: a changed presence is published once the library is ready.
GAME_FUNCTION(qsl_Script_pelmoMurmel_event_end_step)
{
    GAME_FRAME();
    GameValue dirty;
    Game_GetSelf(self, g_var_Is_dirty, dirty);
    if (!Game_True(&dirty.v))
        return;
    GameValue ready;
    Game_GetSelf(self, g_var_Is_ready, ready);
    if (!Game_True(&ready.v))
        return;
    RPC_UpdatePresence(self, other);
    Game_SetSelfReal(self, g_var_Is_dirty, 0);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmoMurmel_event_end_step)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmoMurmel_event_end_step, qsl_Script_pelmoMurmel_event_end_step);
}
