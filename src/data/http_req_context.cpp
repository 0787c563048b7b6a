// Request contexts: construction into the request list, destruction, the parsing of response headers,
// and "HttpMutex".
#include "data/http_req_context.h"

#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "core/text.h"
#include "core/thread.h"
#include "data/async_post.h"
#include "data/ds_map.h"
#include "data/ds_native.h"

// Keeps the linked list of request contexts and the lock that guards it. A context links itself
// and takes its id while it is constructed; its destructor frees what it owns but leaves the list
// alone, so HttpRequestList_Unlink has to run before the delete. Head and tail must be changed
// together under the lock.
HTTP_REQ_CONTEXT* g_HttpRequestList = nullptr;
int32_t g_HttpNextId = 0;
// The last context, so that posting at the tail does not walk the list.
static HTTP_REQ_CONTEXT* s_HttpRequestTail = nullptr;

static Mutex* HttpMutex_Get()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    // Built once, on the first call, in static storage. Only the pointer is a static object, so
    // the Mutex destructor does not run at exit.
    static Mutex* mutex = new (storage) Mutex("HttpMutex");
    return mutex;
}

void HttpMutex_Lock()
{
    HttpMutex_Get()->Lock();
}

void HttpMutex_Unlock()
{
    HttpMutex_Get()->Unlock();
}

void* HTTP_REQ_CONTEXT::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void HTTP_REQ_CONTEXT::operator delete(void* block)
{
    MemoryManager::Free(block);
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, HttpCompleteCallback onComplete,
                                   HttpCleanupCallback onCleanup, void* userData, bool appendAtTail)
{
    // Held to the end of the constructor, because the context enters the list before its
    // callbacks, url and id are set.
    HttpMutexGuard httpLock;
    DsMutexGuard dsLock;
    reserved = 0;
    data = nullptr;
    if (bufferSize > 0) {
        data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(bufferSize), __FILE__, __LINE__, false));
        memset(data, 0xFF, static_cast<size_t>(bufferSize));
    }
    dataCapacity = bufferSize > 0 ? bufferSize : 0;
    dataSize = 0;
    contentLength = -1;
    status = HTTP_REQ_RUNNING;
    active = 1;
    next = nullptr;
    // An empty list has no tail to append to, so it takes the other branch, where the context
    // becomes both head and tail.
    if (appendAtTail && g_HttpRequestList) {
        s_HttpRequestTail->next = this;
        s_HttpRequestTail = this;
    } else {
        next = g_HttpRequestList;
        g_HttpRequestList = this;
        if (!next)
            s_HttpRequestTail = this;
    }
    this->onComplete = onComplete;
    this->onCleanup = onCleanup;
    onProcess = nullptr;
    this->userData = userData;
    this->url = url ? ZyStrDup(url) : nullptr;
    id = g_HttpNextId++;
    httpStatus = 200;
    headersMap = DsMap_Create();
    headersSerial = AsyncMap_Serial(headersMap);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    HttpMutexGuard httpLock;
    MemoryManager::Free(data);
    data = nullptr;
    MemoryManager::Free(url);
    url = nullptr;
    if (headersMap != -1) {
        AsyncMap_DestroyIfSame(headersMap, headersSerial);
        headersMap = -1;
    }
}

void HTTP_REQ_CONTEXT::ParseResponseHeaders(char* text)
{
    if (!text)
        return;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(headersMap);
    char* line = text;
    while (*line) {
        size_t length = strcspn(line, "\r\n");
        char* rest = line + length;
        // The next line's start is found before the terminator is written; afterwards strspn would
        // stop at once and the loop would end early. In "A: 1\r\nB: 2" length is 4 and rest starts
        // at index 6.
        rest += strspn(rest, "\r\n");
        line[length] = '\0';
        char* separator = strstr(line, ": ");
        if (map && separator) {
            *separator = '\0';
            // Splits at the first ": " only, so a value may contain another one.
            map->AddStringOrReal(line, separator + 2, 0.0);
        }
        line = rest;
    }
}

void HttpRequestList_Unlink(HTTP_REQ_CONTEXT* previous, HTTP_REQ_CONTEXT* context)
{
    if (previous)
        previous->next = context->next;
    else
        g_HttpRequestList = context->next;
    // Removing the last context moves the tail back to the one before it, or to null when the list
    // is now empty.
    if (s_HttpRequestTail == context)
        s_HttpRequestTail = previous;
    context->next = nullptr;
}
