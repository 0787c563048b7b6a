// Response headers: collecting the raw bytes and parsing them into the context's header map.
#include <cstring>

#include "core/memory_manager.h"
#include "data/ds_map.h"
#include "data/ds_mutex.h"
#include "data/ds_tables.h"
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
        rest += strspn(rest, "\r\n");
        line[length] = '\0';
        char* separator = strstr(line, ": ");
        if (map && separator) {
            *separator = '\0';
            map->AddStringOrReal(line, separator + 2, 0.0);
        }
        line = rest;
    }
}
