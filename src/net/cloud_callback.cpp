// The cloud request's completion callback. No cloud service runs on this platform, so nothing makes
// such a request yet; the callback is what a service layer hands the request pass.
#include "net/cloud_callback.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "data/async_post.h"
#include "data/ds_native.h"

// A terminated copy of length bytes (none: the empty text).
static char* Cloud_Text(const char* from, int64_t length)
{
    auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, true));
    if (from && length > 0)
        std::memcpy(text, from, size_t(length));
    return text;
}

int32_t Cloud_AsyncCallback(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad)
{
    const auto* record = static_cast<const CloudRequestRecord*>(userData);
    // The download is untrusted: the offset is kept inside what arrived.
    int64_t size = context->data ? context->dataSize : 0;
    if (size > context->dataCapacity)
        size = context->dataCapacity;
    if (size < 0)
        size = 0;
    int64_t offset = record ? record->downloadOffset : 0;
    if (offset < 0)
        offset = 0;
    if (offset > size)
        offset = size;
    const char* bytes = reinterpret_cast<const char*>(context->data);
    char* description = Cloud_Text(bytes, offset);
    char* data = Cloud_Text(bytes ? bytes + offset : nullptr, size - offset);
    g_pLogConsole->Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %.*s.\n",
        int32_t(size), int32_t(offset), int32_t(size), bytes ? bytes : "");

    int32_t status = context->httpStatus;
    DsMutexGuard lock;
    int32_t map = CreateDsMap(0);
    DsMap_TryAddReal(map, "id", context->id);
    if (status < 0)
        DsMap_TryAddString(map, "errorString", data);
    else
        DsMap_TryAddReal(map, "errorString", 0);
    if (status == 0)
        DsMap_TryAddString(map, "resultString", data);
    else
        DsMap_TryAddReal(map, "resultString", 0);
    DsMap_TryAddReal(map, "status", status);
    if (status < 0)
        DsMap_TryAddReal(map, "description", 0);
    else
        DsMap_TryAddString(map, "description", description);
    MemoryManager::Free(description);
    MemoryManager::Free(data);
    *asyncLoad = map;
    return ASYNC_EVENT_CLOUD;
}
