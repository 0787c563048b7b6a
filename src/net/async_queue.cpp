// The request pass, posted events and completion by id.
#include "net/async_queue.h"

#include <cstring>

#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_mutex.h"
#include "data/ds_native.h"
#include "instance/async_other.h"
#include "net/async_map.h"
#include "net/http_request.h"
#include "net/push_queue.h"
#include "net/script_callbacks.h"

static int32_t Async_Post(int32_t map, int32_t buffer, int32_t eventNumber)
{
    HttpMutexGuard httpLock; // the status below is written before the pass can see the context
    auto* post = static_cast<AsyncEventPost*>(MemoryManager::Alloc(sizeof(AsyncEventPost), __FILE__, __LINE__, true));
    post->map = map;
    post->eventNumber = eventNumber;
    post->buffer = buffer;
    {
        DsMutexGuard dsLock;
        post->mapSerial = AsyncMap_Serial(map);
    }
    IBuffer* posted = buffer >= 0 ? Buffer_Get(buffer) : nullptr;
    post->bufferSerial = posted ? posted->m_serial : 0;
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEventPost_Complete, AsyncEventPost_Cleanup, post, true);
    context->status = HTTP_REQ_COMPLETE;
    return context->id;
}

int32_t Async_PostEventWithMap(int32_t map, int32_t eventNumber)
{
    return Async_Post(map, -1, eventNumber);
}

int32_t Async_PostEventWithMapAndBuffer(int32_t map, int32_t buffer, int32_t eventNumber)
{
    return Async_Post(map, buffer, eventNumber);
}

int32_t AsyncEventPost_Complete(HTTP_REQ_CONTEXT*, void* userData, int32_t* asyncLoad)
{
    const auto* post = static_cast<const AsyncEventPost*>(userData);
    *asyncLoad = post->map;
    return post->eventNumber;
}

void AsyncEventPost_Cleanup(HTTP_REQ_CONTEXT* context)
{
    auto* post = static_cast<AsyncEventPost*>(context->userData);
    if (!post)
        return;
    AsyncMap_DestroyIfSame(post->map, post->mapSerial);
    IBuffer* held = post->buffer >= 0 ? Buffer_Get(post->buffer) : nullptr;
    if (held && held->m_serial == post->bufferSerial)
        Buffer_Free(post->buffer);
    MemoryManager::Free(post);
    context->userData = nullptr;
}

int32_t Async_PostCompleted(HttpCompleteCallback onComplete, void* userData)
{
    HttpMutexGuard httpLock;
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, onComplete, nullptr, userData, false);
    context->status = HTTP_REQ_COMPLETE;
    return context->id;
}

void Http_CompleteById(const char* text, int32_t value, int32_t id)
{
    HttpMutexGuard httpLock;
    for (HTTP_REQ_CONTEXT* context = g_HttpRequestList; context; context = context->next) {
        if (context->id != id)
            continue;
        context->status = HTTP_REQ_COMPLETE;
        context->httpStatus = value;
        if (!text)
            continue;
        int64_t length = static_cast<int64_t>(strlen(text)) + 1;
        if (length > context->dataCapacity) {
            MemoryManager::Free(context->data);
            context->data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, false));
            context->dataCapacity = length;
        }
        memcpy(context->data, text, static_cast<size_t>(length));
        context->dataSize = length;
    }
}

int32_t Http_BuildProgressMap(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    *asyncLoad = CreateDsMap(5, "id", static_cast<double>(context->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                             context->url, "contentLength", static_cast<double>(context->contentLength), nullptr,
                             "sizeDownloaded", static_cast<double>(context->dataSize), nullptr);
    return ASYNC_EVENT_HTTP;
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
