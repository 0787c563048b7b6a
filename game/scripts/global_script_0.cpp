// The game's own global initialiser, run last: no rich-presence instance exists before the first room.
#include "game/game_code.h"

GAME_FUNCTION(qsl_GlobalScript_0)
{
    GAME_FRAME();
    GameValue noone(static_cast<double>(TARGET_NOONE));
    Game_SetGlobal(g_var___pelmo_murmel, &noone.v);
}
