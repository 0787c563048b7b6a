// Posted events, completed contexts and completion by id.
#include "data/async_post.h"

#include <cstring>

#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/ds_native.h"

// Puts finished results on the request list, where the request pass can turn them into script
// events. A post stores the map and optional buffer by index together with their serials; its
// completion callback later hands out the map and event number, and its cleanup callback destroys
// both objects if their slots still hold them. Results that arrive from elsewhere are matched to
// waiting contexts by id. Posting and completing by id both hold the HTTP mutex while they touch a
// context.
static int32_t AsyncEventPost_Post(int32_t map, int32_t buffer, int32_t eventNumber)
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
    return AsyncEventPost_Post(map, -1, eventNumber);
}

int32_t Async_PostEventWithMapAndBuffer(int32_t map, int32_t buffer, int32_t eventNumber)
{
    return AsyncEventPost_Post(map, buffer, eventNumber);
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
    // Cleared after the free, so a second call stops at the null check above.
    context->userData = nullptr;
}

int32_t Async_PostCompleted(HttpCompleteCallback onComplete, void* userData)
{
    HttpMutexGuard httpLock;
    // The final false links this context at the list head, while event posts pass true and queue
    // at the tail.
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, onComplete, nullptr, userData, false);
    context->status = HTTP_REQ_COMPLETE;
    return context->id;
}

void Http_CompleteById(const char* text, int32_t value, int32_t id)
{
    HttpMutexGuard httpLock;
    // The walk goes on after a match, so contexts sharing the id are completed together.
    for (HTTP_REQ_CONTEXT* context = g_HttpRequestList; context; context = context->next) {
        if (context->id != id)
            continue;
        context->status = HTTP_REQ_COMPLETE;
        context->httpStatus = value;
        if (!text)
            continue;
        // The NUL is counted: "ok" gives 3, so a block with capacity 3 or more is reused and a
        // smaller one is replaced.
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
