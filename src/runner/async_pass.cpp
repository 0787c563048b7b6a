// The asynchronous request pass of every step: each completed context's event and the progress events,
// performed on the room's sequences and on the objects that handle them.
#include "runner/async_pass.h"

#include "anim/anim_setup.h"
#include "core/run_state.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "script/event.h"
#include "net/net_setup.h"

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

// Performs the event and destroys the map async_load names, if the event left it in its slot.
static void Async_PerformWithMap(int32_t eventNumber)
{
    int32_t map = g_AsyncLoadMap;
    uint64_t serial = AsyncMap_Serial(map);
    if (eventNumber >= 60)
        Async_PerformOther(eventNumber);
    if (map >= 0)
        AsyncMap_DestroyIfSame(map, serial);
    g_AsyncLoadMap = -1;
}

static void Async_Progress(HTTP_REQ_CONTEXT* context)
{
    g_AsyncLoadMap = -1;
    if (context->onComplete)
        Async_PerformWithMap(Http_BuildProgressMap(context, context->userData, &g_AsyncLoadMap));
    g_AsyncLoadMap = -1;
}

static void Async_Complete(HTTP_REQ_CONTEXT* context)
{
    g_AsyncLoadMap = -1;
    if (context->onComplete)
        Async_PerformWithMap(context->onComplete(context, context->userData, &g_AsyncLoadMap));
    g_AsyncLoadMap = -1;
    if (context->onCleanup)
        context->onCleanup(context);
    delete context;
}

void Async_ProcessRequests()
{
    PushQ_Process();
    ScriptCallbacks_Process();
    Http_Tick();
    HttpMutexGuard httpLock;
    DsMutexGuard dsLock;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* context = g_HttpRequestList;
    while (context) {
        if (context->active) {
            if (context->onProcess)
                context->onProcess(context);
            if (context->status == HTTP_REQ_COMPLETE) {
                HttpRequestList_Unlink(previous, context);
                Async_Complete(context);
                previous = nullptr;
                context = g_HttpRequestList;
                continue;
            }
            if (context->status == HTTP_REQ_PROGRESS)
                Async_Progress(context);
        }
        previous = context;
        context = context->next;
    }
}
