// The libcurl back end of HTTP requests: contexts, start, the per-pass tick, body growth and shutdown.
#include "net/http_request.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "net/net_setup.h"

bool g_HttpInUse = false;

struct HttpBackEnd {
    bool initialised;
    CURLM* multi;
    HTTP_REQ_CONTEXT_LINUX* running;
    int64_t connectSeconds;
    int64_t lowSpeedSeconds;
    int64_t bodyCap;
};

static constexpr int64_t HTTP_DEFAULT_BODY_CAP = int64_t{256} << 20;
static HttpBackEnd s_http = {false, nullptr, nullptr, 30, 60, HTTP_DEFAULT_BODY_CAP};

void Http_SetTimeLimits(int64_t connectSeconds, int64_t lowSpeedSeconds)
{
    s_http.connectSeconds = connectSeconds;
    s_http.lowSpeedSeconds = lowSpeedSeconds;
}

void Http_SetBodyCap(int64_t bytes)
{
    s_http.bodyCap = bytes;
}

// Replaces the data block by a zero-filled one of at least size bytes.
static void Http_ReplaceBlock(HTTP_REQ_CONTEXT* context, int64_t size)
{
    MemoryManager::Free(context->data);
    context->data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, true));
}

// Splits the header text at every run of CR and LF into request header lines.
static curl_slist* Http_HeaderLines(const char* text)
{
    curl_slist* lines = nullptr;
    while (text && *text) {
        size_t length = strcspn(text, "\r\n");
        if (length > 0) {
            char* line = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
            memcpy(line, text, length);
            line[length] = '\0';
            lines = curl_slist_append(lines, line);
            MemoryManager::Free(line);
        }
        text += length;
        text += strspn(text, "\r\n");
    }
    return lines;
}

HTTP_REQ_CONTEXT_LINUX::HTTP_REQ_CONTEXT_LINUX(const char* url, const char* method, const char* headerText,
                                               const void* body, int64_t bodyLength, HttpCompleteCallback onComplete,
                                               HttpCleanupCallback onCleanup, void* userData)
    : HTTP_REQ_CONTEXT(url, HTTP_BUFFER_SIZE, onComplete, onCleanup, userData, false)
{
    this->method = ZyStrDup(method ? method : "GET");
    responseHeaders = nullptr;
    responseHeadersLength = 0;
    requestHeaders = Http_HeaderLines(headerText);
    easyHandle = nullptr;
    errorText[0] = '\0';
    this->bodyLength = 0;
    if (!body)
        return;
    // A text, or bytes; either way the block grows to hold the whole body, which libcurl copies.
    int64_t length = bodyLength < 0 ? static_cast<int64_t>(strlen(static_cast<const char*>(body))) : bodyLength;
    if (length > dataCapacity)
        Http_ReplaceBlock(this, length);
    else
        memset(data, 0, static_cast<size_t>(dataCapacity));
    memcpy(data, body, static_cast<size_t>(length));
    this->bodyLength = length;
}

HTTP_REQ_CONTEXT_LINUX::~HTTP_REQ_CONTEXT_LINUX()
{
    MemoryManager::Free(method);
    MemoryManager::Free(responseHeaders);
    curl_slist_free_all(requestHeaders);
}

// Starts the new context's transfer when none runs; otherwise it waits with status 9, or 8 with a body.
static int32_t Http_Issue(HTTP_REQ_CONTEXT_LINUX* context)
{
    HttpMutexGuard lock;
    int32_t id = context->id;
    if (!s_http.running)
        Http_StartRequest(context);
    else
        context->status = context->bodyLength < 1 ? HTTP_REQ_QUEUED : HTTP_REQ_QUEUED_BODY;
    return id;
}

int32_t Http_Get(const char* url, int32_t, HttpCompleteCallback onComplete, HttpCleanupCallback onCleanup,
                 void* userData)
{
    HttpMutexGuard lock; // the context must not be seen with status 1 before it is started or queued
    return Http_Issue(new HTTP_REQ_CONTEXT_LINUX(url, "GET", nullptr, nullptr, 0, onComplete, onCleanup, userData));
}

int32_t Http_Post(const char* url, const char* body, HttpCompleteCallback onComplete, HttpCleanupCallback onCleanup,
                  void* userData)
{
    HttpMutexGuard lock;
    return Http_Issue(new HTTP_REQ_CONTEXT_LINUX(url, "POST", nullptr, body, -1, onComplete, onCleanup, userData));
}

int32_t Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                     HttpCompleteCallback onComplete, HttpCleanupCallback onCleanup, void* userData,
                     int64_t bodyLength)
{
    HttpMutexGuard lock;
    return Http_Issue(
        new HTTP_REQ_CONTEXT_LINUX(url, method, headerText, body, bodyLength, onComplete, onCleanup, userData));
}

void Http_StartRequest(HTTP_REQ_CONTEXT_LINUX* context)
{
    if (!s_http.initialised) {
        curl_global_init(CURL_GLOBAL_ALL);
        s_http.initialised = true;
    }
    if (!s_http.multi) {
        s_http.multi = curl_multi_init();
        if (!s_http.multi) {
            if (g_HttpInUse)
                g_pLogConsole->Output("Error starting http request\n");
            context->status = HTTP_REQ_COMPLETE;
            context->httpStatus = 0;
            g_pLogConsole->Output("done 1\n");
            return;
        }
    }
    CURL* easy = curl_easy_init();
    context->easyHandle = easy;
    context->dataSize = 0;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, context->errorText);
    curl_easy_setopt(easy, CURLOPT_URL, context->url);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Http_WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, context);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, Http_HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, context);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "libcurl-agent/1.0");
    if (context->bodyLength > 0) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(context->bodyLength));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, context->data);
    }
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, context->method ? context->method : "GET");
    // A HEAD answer announces a body that never comes: without this, libcurl waits for it on a
    // connection the server keeps open, and every queued request waits behind it.
    if (context->method && strcmp(context->method, "HEAD") == 0)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (context->requestHeaders)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, context->requestHeaders);
    // A stalled server must not hold every later request; redirects stay unfollowed.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s_http.connectSeconds));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s_http.lowSpeedSeconds));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_multi_add_handle(s_http.multi, easy);
    context->status = HTTP_REQ_RUNNING;
    s_http.running = context;
}

// The transfer's outcome: CURLE_OK unless libcurl reported an error for it.
static CURLcode Http_TransferResult(CURL* easy)
{
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(s_http.multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;
    }
    return result;
}

static void Http_ReleaseEasy(HTTP_REQ_CONTEXT_LINUX* context)
{
    curl_multi_remove_handle(s_http.multi, context->easyHandle);
    curl_easy_cleanup(context->easyHandle);
    context->easyHandle = nullptr;
}

void Http_Tick()
{
    HTTP_REQ_CONTEXT_LINUX* context = s_http.running;
    if (!context)
        return;
    int running = 0;
    curl_multi_perform(s_http.multi, &running);
    if (running > 0)
        return;
    CURL* easy = context->easyHandle;
    CURLcode result = Http_TransferResult(easy);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    // A transfer that failed (cut, stalled, refused, too large) has no trustworthy status. One that
    // succeeded may still hold the text of an attempt libcurl retried, which is no error of the request.
    if (result != CURLE_OK) {
        code = 0;
        if (!context->errorText[0])
            snprintf(context->errorText, sizeof context->errorText, "%s", curl_easy_strerror(result));
        g_pLogConsole->Output("Http Error: %s\n", context->errorText);
    }
    HttpMutexGuard lock;
    context->status = HTTP_REQ_COMPLETE;
    context->httpStatus = static_cast<int32_t>(code);
    context->ParseResponseHeaders(context->responseHeaders);
    Http_ReleaseEasy(context);
    // New contexts go in at the head, so the last waiting one is the oldest.
    HTTP_REQ_CONTEXT_LINUX* waiting = nullptr;
    for (HTTP_REQ_CONTEXT* c = g_HttpRequestList; c; c = c->next) {
        if (c->active && (c->status == HTTP_REQ_QUEUED || c->status == HTTP_REQ_QUEUED_BODY))
            waiting = static_cast<HTTP_REQ_CONTEXT_LINUX*>(c);
    }
    if (waiting) {
        Http_StartRequest(waiting);
        return;
    }
    g_pLogConsole->Output("done 1\n");
    curl_multi_cleanup(s_http.multi);
    s_http.multi = nullptr;
    s_http.running = nullptr;
}

void Http_ReleaseTransfer()
{
    if (s_http.running && s_http.running->easyHandle)
        Http_ReleaseEasy(s_http.running);
    s_http.running = nullptr;
    if (s_http.multi)
        curl_multi_cleanup(s_http.multi);
    s_http.multi = nullptr;
}

void Http_Shutdown()
{
    if (s_http.initialised) {
        g_pLogConsole->Output("done 1\n");
        Http_ReleaseTransfer();
        curl_global_cleanup();
        s_http.initialised = false;
    }
    AsyncQueue_FreeAll();
}

size_t Http_WriteCallback(char* bytes, size_t size, size_t count, void* userData)
{
    auto* context = static_cast<HTTP_REQ_CONTEXT_LINUX*>(userData);
    int64_t n = static_cast<int64_t>(size * count);
    int64_t needed = context->dataSize + n;
    if (needed > s_http.bodyCap) {
        snprintf(context->errorText, sizeof context->errorText, "response body above %lld bytes",
                 static_cast<long long>(s_http.bodyCap));
        return 0; // libcurl ends the transfer with a write error
    }
    // The new total must stay below the capacity; the block then grows to it plus 128 KiB.
    if (needed >= context->dataCapacity) {
        int64_t capacity = needed + HTTP_BUFFER_SIZE;
        if (capacity > s_http.bodyCap)
            capacity = s_http.bodyCap;  // the cap bounds the block as well as the body
        auto* block =
            static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
        if (context->dataSize > 0)
            memcpy(block, context->data, static_cast<size_t>(context->dataSize));
        MemoryManager::Free(context->data);
        context->data = block;
        context->dataCapacity = capacity;
        if (g_HttpInUse)
            g_pLogConsole->Output("Growing http buffer to %d bytes\n", static_cast<int>(capacity));
    }
    memcpy(context->data + context->dataSize, bytes, static_cast<size_t>(n));
    context->dataSize = needed;
    return static_cast<size_t>(n);
}

int32_t Http_BuildProgressMap(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    *asyncLoad = CreateDsMap(5, "id", static_cast<double>(context->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                             context->url, "contentLength", static_cast<double>(context->contentLength), nullptr,
                             "sizeDownloaded", static_cast<double>(context->dataSize), nullptr);
    return ASYNC_EVENT_HTTP;
}
