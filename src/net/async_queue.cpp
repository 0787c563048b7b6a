// The request pass: every completed context's event, progress events and the freeing of all contexts.
#include "net/async_queue.h"

#include "data/async_map.h"
#include "data/ds_mutex.h"
#include "instance/async_other.h"
#include "net/http_request.h"
#include "net/push_queue.h"
#include "net/script_callbacks.h"
#include "script/event_state.h"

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

void Async_FreeAll()
{
    Http_ReleaseTransfer();
    HttpMutexGuard httpLock;
    DsMutexGuard dsLock;
    while (HTTP_REQ_CONTEXT* context = g_HttpRequestList) {
        HttpRequestList_Unlink(nullptr, context);
        if (context->onCleanup)
            context->onCleanup(context);
        delete context;
    }
    g_AsyncLoadMap = -1;
}
