// The script file pelmo_murmel_set_large_image: its script and its initialiser.
#include "game/presence.h"

// Sets the large image key and its text; undefined gives the empty text.
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_large_image)
{
    GAME_FRAME();
    GameValue key(Game_Arg(argc, args, 0));
    GameValue text(Game_Arg(argc, args, 1));
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        Game_SetSelfReal(s, g_var_Is_dirty, 1);
        GameValue empty("");
        const RValue* keyOrEmpty = Game_IsUndefined(&key.v) ? &empty.v : &key.v;
        const RValue* textOrEmpty = Game_IsUndefined(&text.v) ? &empty.v : &text.v;
        GameValue dropped;
        Presence_Native(s, o, dropped, {keyOrEmpty, textOrEmpty});
    });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_large_image)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_large_image, qsl_Script_pelmo_murmel_set_large_image);
}
