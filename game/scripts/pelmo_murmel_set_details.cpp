// The script file pelmo_murmel_set_details: its script and its initialiser.
#include "game/presence.h"

// Sets the details line of the presence.
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_details)
{
    GAME_FRAME();
    GameValue value(Game_Arg(argc, args, 0));
    Presence_Publish(self, other, [&](CInstance* s, CInstance* o) { RPC_SetDetails(s, o, &value.v); });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_details)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_details, qsl_Script_pelmo_murmel_set_details);
}
