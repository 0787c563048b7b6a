// The creation codes of room01's hot spots, in tooltip order.
#include "game/game_code.h"

// least real: the creation code of room01's hot spot 0, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_0_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 1, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_1_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 2, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_2_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 3, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_3_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 4, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_4_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 5, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_5_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 6, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_6_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 7, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_7_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 8, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_8_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 9, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_9_Create)
{
    GAME_FRAME();
}

// least real: the creation code of room01's hot spot 10, which gives it its tooltip
GAME_FUNCTION(qsl_RoomCC_room01_10_Create)
{
    GAME_FRAME();
}
