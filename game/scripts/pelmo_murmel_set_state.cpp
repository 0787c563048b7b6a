// The script file pelmo_murmel_set_state: its script and its initialiser.
#include "game/presence.h"

// Sets the state line of the presence.
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_state)
{
    GAME_FRAME();
    GameValue value(Game_Arg(argc, args, 0));
    Presence_Publish(self, other, [&](CInstance* s, CInstance* o) { RPC_SetState(s, o, &value.v); });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_state)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_state, qsl_Script_pelmo_murmel_set_state);
}
