// Moving between rooms and leaving the game.
#include "runner/room_switch.h"

#include <cstdio>

#include "core/support.h"
#include "gpu/graphics.h"
#include "room/room_table.h"
#include "runner/run_state.h"
#include "script/runtime_error.h"

void Run_RoomGoto(int32_t index, int32_t)
{
    g_PendingRoomChange = index;
    g_RunCommand.transitionKind = 0;
    if (!Room_Exists(index)) {
        char digits[40];
        char message[80];
        std::snprintf(message, sizeof message, "Unexisting room number: %s", Common_IntToText(index, digits, 10));
        g_PendingRoomChange = ROOM_CHANGE_END_GAME;
        RaiseErrorText(message);
    }
}

void Run_EndGame()
{
    Room_Free();
    while (g_Graphics.stateDepth > 0)
        GPUState_Pop();
}
