// Moving between rooms and leaving the game.
#include "runner/room_switch.h"

#include "gpu/graphics.h"
#include "room/room_table.h"

void Run_EndGame()
{
    Room_FreeAll();
    while (g_Graphics.stateDepth > 0)
        GPUState_Pop();
}
