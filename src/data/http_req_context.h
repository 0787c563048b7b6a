// The request context every asynchronous result travels in, the request list and its lock "HttpMutex".
#pragma once
#include <cstddef>
#include <cstdint>

struct HTTP_REQ_CONTEXT;

// Builds the result map, stores its index through asyncLoad and returns the event to perform.
typedef int32_t (*HttpCompleteCallback)(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
typedef void (*HttpCleanupCallback)(HTTP_REQ_CONTEXT* context);
typedef void (*HttpProcessCallback)(HTTP_REQ_CONTEXT* context);

enum HttpReqStatus : int32_t {
    HTTP_REQ_RUNNING = 1,       // created, or its transfer runs
    HTTP_REQ_PROGRESS = 3,      // each pass posts a progress event
    HTTP_REQ_COMPLETE = 7,
    HTTP_REQ_QUEUED_BODY = 8,   // an HTTP request with a body waits for its turn
    HTTP_REQ_QUEUED = 9,        // one without a body
};

struct HTTP_REQ_CONTEXT {
    // Under "HttpMutex" and then "DsMutex": links the context (at the tail when appendAtTail is set and
    // the list is not empty, else at the head), takes the next id and reserves a header map.
    HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, HttpCompleteCallback onComplete,
                     HttpCleanupCallback onCleanup, void* userData, bool appendAtTail);
    // Frees data, url and the header map; only the pass (or AsyncQueue_FreeAll) unlinks contexts first.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Splits text in place into lines at runs of CR and LF and stores each "Name: value" line in the
    // header map; a name already present keeps its first value; lines without ": " are skipped.
    void ParseResponseHeaders(char* text);

    HTTP_REQ_CONTEXT* next;
    uint8_t* data;        // null when made with size 0 or less; else filled with 0xFF
    void* userData;
    char* url;
    HttpCompleteCallback onComplete;
    HttpCleanupCallback onCleanup;
    HttpProcessCallback onProcess;
    uint8_t active;
    int32_t status;
    int32_t id;
    int32_t httpStatus;
    int32_t headersMap;
    uint64_t headersSerial;  // the header map's identity, so a replaced map survives the context
    int32_t reserved;
    int64_t dataCapacity;
    int64_t dataSize;
    int64_t contentLength;  // -1 until a size is learned
};

// The list head (new contexts usually go here) and the id the next context takes.
extern HTTP_REQ_CONTEXT* g_HttpRequestList;
extern int32_t g_HttpNextId;

// Takes the context out of the list; previous is the context before it, or null at the head.
// Under "HttpMutex".
void HttpRequestList_Unlink(HTTP_REQ_CONTEXT* previous, HTTP_REQ_CONTEXT* context);

// The recursive "HttpMutex", made on first use. Lock order on every thread: "HttpMutex", then
// "DsMutex", then "SocketMutex"; code holding "DsMutex" takes "HttpMutex" only when it holds it already.
void HttpMutex_Lock();
void HttpMutex_Unlock();

class HttpMutexGuard {
public:
    HttpMutexGuard() { HttpMutex_Lock(); }
    ~HttpMutexGuard() { HttpMutex_Unlock(); }
    HttpMutexGuard(const HttpMutexGuard&) = delete;
    HttpMutexGuard& operator=(const HttpMutexGuard&) = delete;
};
