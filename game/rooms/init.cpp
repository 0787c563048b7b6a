// The creation code of the room init.
#include "game/game_code.h"

// least real: the creation code of init, as the room's behaviour gives it
GAME_FUNCTION(qsl_Room_init_Create)
{
    GAME_FRAME();
}
