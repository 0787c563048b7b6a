// Drawing the running room: the Draw event of its visible instances, deepest first.
#include "room/room_draw_least.h"

#include "instance/instance.h"
#include "room/room.h"
#include "script/event.h"

// least real: instances only, no views, backgrounds, tiles or layers.
void DrawRoom()
{
    if (!g_RunRoom)
        return;
    // The active list is in ascending depth; drawing goes from the deepest (largest) depth up.
    for (CInstance* instance = g_RunRoom->m_active.last; instance;) {
        CInstance* previous = instance->m_roomPrevious;
        if (CInstance_IsLive(instance) && (instance->m_instanceFlags & INSTANCE_FLAG_VISIBLE))
            PerformEvent_Instance(instance, instance, EVENT_DRAW, 0);
        instance = previous;
    }
}
