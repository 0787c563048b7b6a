// The script pelmo_murmel_set_spectate_secret and its initialiser (the file is named for watching).
#include "game/presence.h"

// Gives the library the spectate secret.
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_spectate_secret)
{
    GAME_FRAME();
    GameValue value(Game_Arg(argc, args, 0));
    Presence_Publish(self, other, [&](CInstance* s, CInstance* o) { RPC_SetSpectateSecret(s, o, &value.v); });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_spectate_secret)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_spectate_secret, qsl_Script_pelmo_murmel_set_spectate_secret);
}
