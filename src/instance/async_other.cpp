// Async_PerformOther: the asynchronous events' walk over the objects that handle them.
#include "instance/async_other.h"

#include "anim/sequence_events.h"
#include "core/run_state.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "script/event.h"
#include "instance/perform_event.h"

void Async_PerformOther(int32_t number)
{
    if (number < 60 || number > 75 || number == 65)
        return;
    SequenceManager_PerformEvent(g_RunRoom, EVENT_OTHER, number);
    int64_t stamp = g_EventStamp++;
    const EventObjectCell& cell = Object_EventObjectList[EVENT_OTHER][number];
    for (int32_t k = 0; k < cell.count; k++) {
        CObject* object = Object_Data(cell.objects[k]);
        if (!object)
            continue;
        // Instances destroyed by a handler are only marked, so the nodes stay in the list.
        for (CObjectInstanceNode* node = object->m_instances.first; node; node = node->next) {
            CInstance* instance = node->instance;
            if (instance && CInstance_IsLive(instance) && instance->m_creationStamp <= stamp)
                PerformEvent_Instance(instance, instance, EVENT_OTHER, number);
        }
    }
}
