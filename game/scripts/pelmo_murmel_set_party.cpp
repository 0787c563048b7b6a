// The script file pelmo_murmel_set_party: its script and its initialiser.
#include "game/presence.h"

// Sets the party: its two values and its id ("" when none is passed).
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_party)
{
    GAME_FRAME();
    GameValue first(Game_Arg(argc, args, 0));
    GameValue second(Game_Arg(argc, args, 1));
    GameValue party;
    if (argc > 2)
        party.Set(args[2]);
    else
        party.SetText("");
    GameValue empty("");
    Presence_Publish(self, other, [&](CInstance* s, CInstance* o) {
        RPC_SetParty(s, o, Game_IsUndefined(&party.v) ? &empty.v : &party.v, &first.v, &second.v);
    });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_party)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_party, qsl_Script_pelmo_murmel_set_party);
}
