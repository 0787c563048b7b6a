// The creation code of the room init.
#include "game/game_code.h"

namespace {
constexpr double ROOM_MAIN = 7;
constexpr double ROOM_NEW_GAME = 3;
} // namespace

// Sends a player with progress (experience, or a level above 1) to the main room, anyone else to the
// room of a new game.
GAME_FUNCTION(qsl_Room_init_Create)
{
    GAME_FRAME();
    GameValue xp, level, zero(0.0), one(1.0);
    Game_GetObject(OBJECT_oGame, g_var_p_xp, xp);
    Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
    bool progress = CompiledCode_Compare(&xp.v, &zero.v) > 0 || CompiledCode_Compare(&level.v, &one.v) > 0;
    GameValue room(progress ? ROOM_MAIN : ROOM_NEW_GAME);
    Game_CallDrop(self, other, g_fn_room_goto, {&room.v});
}
