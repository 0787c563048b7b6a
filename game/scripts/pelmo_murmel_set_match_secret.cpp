// The script file pelmo_murmel_set_match_secret: its script and its initialiser.
#include "game/presence.h"

// Gives the library the match secret and its flag as 1 or 0.
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_match_secret)
{
    GAME_FRAME();
    GameValue secret(Game_Arg(argc, args, 0));
    GameValue flag(Game_Arg(argc, args, 1));
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        Game_SetSelfReal(s, g_var_Is_dirty, 1);
        GameValue flagValue(Game_True(&flag.v) ? 1.0 : 0.0);
        RPC_SetMatchSecret(s, o, &secret.v, &flagValue.v);
    });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_match_secret)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_match_secret, qsl_Script_pelmo_murmel_set_match_secret);
}
