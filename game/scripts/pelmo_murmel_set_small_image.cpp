// The script file pelmo_murmel_set_small_image: its script and its initialiser.
#include "game/presence.h"

// Sets the small image key and its text; undefined gives the empty text.
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_small_image)
{
    GAME_FRAME();
    Presence_PublishImage(self, other, argc, args, RPC_SetSmallImage);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_small_image)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_small_image, qsl_Script_pelmo_murmel_set_small_image);
}
