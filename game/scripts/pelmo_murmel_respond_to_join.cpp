// The script file pelmo_murmel_respond_to_join: its script and its initialiser.
#include "game/presence.h"

// The game's answer to a join request, handed to the library.
GAME_FUNCTION(qsl_Script_pelmo_murmel_respond_to_join)
{
    GAME_FRAME();
    GameValue user(Game_Arg(argc, args, 0));
    GameValue reply(Game_Arg(argc, args, 1));
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        RPC_Respond(s, o, &user.v, &reply.v);
    });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_respond_to_join)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_respond_to_join, qsl_Script_pelmo_murmel_respond_to_join);
}
