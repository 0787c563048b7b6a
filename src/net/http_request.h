// HTTP requests over libcurl's multi interface: one transfer at a time, the others queued in the
// request list and started oldest first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/async_post.h"

struct curl_slist;

constexpr int32_t HTTP_BUFFER_SIZE = 131072;
constexpr size_t HTTP_ERROR_TEXT_SIZE = 256;

struct HTTP_REQ_CONTEXT_LINUX : HTTP_REQ_CONTEXT {
    // method null means "GET". headerText is split into lines at runs of CR and LF. A body with
    // bodyLength < 0 is a text of its own length; otherwise bodyLength bytes.
    HTTP_REQ_CONTEXT_LINUX(const char* url, const char* method, const char* headerText, const void* body,
                           int64_t bodyLength, HttpCompleteCallback onComplete, HttpCleanupCallback onCleanup,
                           void* userData);
    ~HTTP_REQ_CONTEXT_LINUX() override;

    char* method;
    char* responseHeaders;        // every header byte received, NUL-terminated; null until the first
    int64_t responseHeadersLength;
    curl_slist* requestHeaders;
    int64_t bodyLength;
    void* easyHandle;             // of the running transfer
    char errorText[HTTP_ERROR_TEXT_SIZE];
};

// Set by the request builtins each time they start a request; enables the growth and start-error messages.
extern bool g_HttpInUse;

// Each returns the new context's id; the transfer starts at once when none runs, else it is queued.
int32_t Http_Get(const char* url, int32_t unused, HttpCompleteCallback onComplete, HttpCleanupCallback onCleanup,
                 void* userData);
int32_t Http_Post(const char* url, const char* body, HttpCompleteCallback onComplete, HttpCleanupCallback onCleanup,
                  void* userData);
int32_t Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                     HttpCompleteCallback onComplete, HttpCleanupCallback onCleanup, void* userData,
                     int64_t bodyLength);
void Http_StartRequest(HTTP_REQ_CONTEXT_LINUX* context);
// Stops the running transfer, if any, and releases its handles; libcurl stays initialised.
void Http_ReleaseTransfer();

size_t Http_WriteCallback(char* bytes, size_t size, size_t count, void* context);
size_t Http_HeaderCallback(char* bytes, size_t size, size_t count, void* context);

// Limits of every later transfer: the connect timeout, and the time a transfer may stay below
// 1 byte/s (defaults 30 s and 60 s); the largest response body kept (default 256 MiB), beyond which
// the transfer is aborted.
void Http_SetTimeLimits(int64_t connectSeconds, int64_t lowSpeedSeconds);
void Http_SetBodyCap(int64_t bytes);