// The script file pelmo_murmel_handler_on_error: its script and its initialiser.
#include "game/presence.h"

// Registers the handler of "error" events (slot 2) with its user value.
GAME_FUNCTION(qsl_Script_pelmo_murmel_handler_on_error)
{
    GAME_FRAME();
    GameValue handler(Game_Arg(argc, args, 0));
    GameValue user;
    if (argc > 1)
        user.Set(args[1]);
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        GameValue pair;
        Game_NewArray(s, o, pair, {&handler.v, &user.v});
        Game_SetSelfAt(s, g_var_Handlers, 2, &pair.v);
    });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_handler_on_error)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_handler_on_error, qsl_Script_pelmo_murmel_handler_on_error);
}
