// Response headers: collecting the raw bytes a transfer receives; the context parses them into its header map.
#include <cstring>

#include "core/memory_manager.h"
#include "net/http_request.h"

size_t Http_HeaderCallback(char* bytes, size_t size, size_t count, void* userData)
{
    auto* context = static_cast<HTTP_REQ_CONTEXT_LINUX*>(userData);
    size_t n = size * count;
    size_t length = static_cast<size_t>(context->responseHeadersLength);
    context->responseHeaders = static_cast<char*>(
        MemoryManager::ReAlloc(context->responseHeaders, length + n + 1, __FILE__, __LINE__));
    memcpy(context->responseHeaders + length, bytes, n);
    context->responseHeaders[length + n] = '\0';
    context->responseHeadersLength = static_cast<int64_t>(length + n);
    return n;
}
