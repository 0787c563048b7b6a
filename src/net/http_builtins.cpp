// The HTTP request builtins: what is sent (URL check, header text, body, content length) and what the
// script receives in the result map of event 62.
#include "net/http_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/async_post.h"
#include "data/buffer.h"
#include "data/builtin_result.h"
#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "net/http_request.h"
#include "net/net_setup.h"
#include "os/load_save.h"
#include "script/builtin_table.h"

// Only http and https, compared case-sensitively.
static bool Http_UrlAllowed(const char* url)
{
    return url && (strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0);
}

// Gives null for a missing or non-string argument, which Http_UrlAllowed then refuses; a number is
// never turned into text here.
static const char* Http_UrlArgument(int argc, RValue* args)
{
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING)
        return nullptr;
    return ZyGetString(args, 0);
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set even when the URL is then refused. The back end reads this flag before it logs, for
    // instance, that a body block has grown.
    g_HttpInUse = true;
    // The result is -1 from the start, so every early return below reports that no request was
    // made.
    BuiltinResult_Real(result, -1);
    const char* url = Http_UrlArgument(argc, args);
    if (!Http_UrlAllowed(url))
        return;
    // No user data goes along, so there is no cleanup callback either. The value returned is the
    // id that the result map later carries under "id".
    BuiltinResult_Real(result, Http_Get(url, 0, Http_CompleteText, nullptr, nullptr));
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_HttpInUse = true;
    BuiltinResult_Real(result, -1);
    const char* url = Http_UrlArgument(argc, args);
    if (!Http_UrlAllowed(url))
        return;
    // The back end measures this text with strlen. A missing body becomes an empty text, which
    // leaves the body length at 0, so no post fields are set.
    const char* body = argc >= 2 ? ZyGetString(args, 1) : nullptr;
    BuiltinResult_Real(result, Http_Post(url, body ? body : "", Http_CompleteText, nullptr, nullptr));
}

// Serves both as the cleanup callback of F_HttpGetFile and as the last step of Http_CompleteFile.
// Clearing the pointer keeps a second call from freeing the same path again.
static void Http_FreePath(HTTP_REQ_CONTEXT* context)
{
    MemoryManager::Free(context->userData);
    context->userData = nullptr;
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_HttpInUse = true;
    BuiltinResult_Real(result, -1);
    const char* url = Http_UrlArgument(argc, args);
    const char* name = argc >= 2 ? ZyGetString(args, 1) : nullptr;
    if (!Http_UrlAllowed(url) || !name)
        return;
    char path[LOADSAVE_PATH_SIZE];
    if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0 || !path[0])
        return; // a name the save area refuses starts no request
    File_CreateParentDirectory(path);
    // The request outlives this call and its local array, so the context gets its own copy, which
    // Http_FreePath releases.
    char* kept = ZyStrDup(path);
    BuiltinResult_Real(result, Http_Get(url, 0, Http_CompleteFile, Http_FreePath, kept));
}

// A header line must stay one line: a key or value holding CR or LF is not sent.
static bool Http_HeaderTextSafe(const char* text)
{
    return strpbrk(text, "\r\n") == nullptr;
}

// Builds "key: value\r\n" for every entry of the map, under the DsMutex, which is let go of before
// the request is made. Content-Length carries the computed length. A new memory-manager text.
static char* Http_BuildHeaderText(int32_t mapIndex, int64_t contentLength)
{
    char* base = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    // The empty append runs before the map is looked up, so that the early return for an unknown
    // map still has a text for the caller to free.
    TextBuffer_Append(&cursor, &base, &capacity, "", 0);
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (!map)
        return base;
    for (DsMapEntry* entry = map->FindFirst(); entry; entry = map->WalkNext(entry)) {
        char* key = RValue_ToNewText(&entry->key);
        char* value = RValue_ToNewText(&entry->value);
        // Only a string key spelled exactly like this is adjusted; "content-length" is sent with
        // the value the script gave.
        bool isLength = RValue_Kind(&entry->key) == VALUE_STRING && strcmp(key, "Content-Length") == 0;
        if (isLength) {
            int64_t given = strtol(value, nullptr, 10);
            // The smaller of the two lengths wins: with 500 bytes in the buffer, a given 200 stays
            // 200 and a given 900 becomes 500. When contentLength is -1 (a text body, or an
            // unknown or empty buffer) the given number stands.
            int64_t length = contentLength < 0 ? given : (given < contentLength ? given : contentLength);
            MemoryManager::Free(value);
            // The new block takes the place of the freed value, so the Free at the end of the loop
            // is right for both cases. 32 bytes hold any 64-bit decimal, which needs at most 20
            // characters and the zero.
            value = static_cast<char*>(MemoryManager::Alloc(32, __FILE__, __LINE__, false));
            snprintf(value, 32, "%lld", static_cast<long long>(length));
        }
        // The back end splits the header text at CR and LF, so a line break inside an entry would
        // turn into a further header. Such an entry is left out whole, and the others are still
        // sent.
        if (Http_HeaderTextSafe(key) && Http_HeaderTextSafe(value)) {
            TextBuffer_Append(&cursor, &base, &capacity, key, strlen(key));
            TextBuffer_Append(&cursor, &base, &capacity, ": ", 2);
            TextBuffer_Append(&cursor, &base, &capacity, value, strlen(value));
            TextBuffer_Append(&cursor, &base, &capacity, "\r\n", 2);
        }
        MemoryManager::Free(key);
        MemoryManager::Free(value);
    }
    return base;
}

// Undoes the Buffer_AddUser of F_HttpRequest. It is both the cleanup callback and the last step of
// Http_CompleteBuffer; taking the pointer out of the context first lets the user count drop only
// once.
static void Http_ReleaseTarget(HTTP_REQ_CONTEXT* context)
{
    auto* buffer = static_cast<IBuffer*>(context->userData);
    context->userData = nullptr;
    if (!buffer)
        return;
    if (buffer->m_asyncUserCount <= 0)
        g_pLogConsole->Output("Decrementing buffer ref count to less than zero\n");
    Buffer_ReleaseUser(buffer);
}

// The arguments are URL, method, header map and body. The fourth decides the form of the request:
// a text is sent as it is, a buffer with used bytes is sent as bytes, an empty buffer receives the
// reply, and an unknown index gives a request without a body.
void F_HttpRequest(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_HttpInUse = true;
    BuiltinResult_Real(result, -1);
    if (argc < 4)
        return;
    bool textBody = RValue_Kind(&args[3]) == VALUE_STRING && args[3].str && args[3].str->text;
    int32_t bufferIndex = textBody ? -1 : ZyGetInt32(args, 3);
    int64_t contentLength = -1;
    if (!textBody) {
        IBuffer* buffer = Buffer_Get(bufferIndex);
        if (buffer && buffer->m_usedSize != 0)
            contentLength = buffer->m_usedSize;
    }
    // Built before the URL is checked, so the refusal below has to free it too.
    char* headers = Http_BuildHeaderText(ZyGetInt32(args, 2), contentLength);
    const char* url = Http_UrlArgument(argc, args);
    if (!Http_UrlAllowed(url)) {
        MemoryManager::Free(headers);
        return;
    }
    const char* method = ZyGetString(args, 1);
    int32_t id;
    if (textBody) {
        // The length -1 tells the back end to measure the text with strlen.
        id = Http_Request(url, method, headers, args[3].str->text, Http_CompleteText, nullptr, nullptr, -1);
    } else {
        IBuffer* buffer = Buffer_Get(bufferIndex);
        if (!buffer) {
            id = Http_Request(url, method, headers, nullptr, Http_CompleteText, nullptr, nullptr, 0);
        } else if (buffer->m_usedSize > 0) {
            // The context copies the bytes during this call, so the script may change the buffer
            // afterwards. The reply comes back as text, not into this buffer.
            id = Http_Request(url, method, headers, buffer->m_data, Http_CompleteText, nullptr, nullptr,
                              buffer->m_usedSize);
        } else {
            // The reply goes into this buffer, which cannot be deleted until it has arrived.
            Buffer_AddUser(buffer);
            id = Http_Request(url, method, headers, nullptr, Http_CompleteBuffer, Http_ReleaseTarget, buffer, 0);
        }
    }
    // The context has already split this text into its own list of header lines, so it is no
    // longer needed, even if the request is still queued.
    MemoryManager::Free(headers);
    BuiltinResult_Real(result, id);
}

void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    MathResult_String(result, "");
}

// The setting has no effect on this platform.
void F_HttpSetRequestCrossorigin(RValue&, CInstance*, CInstance*, int, RValue*) {}

// "status" reflects only whether bytes arrived, not the HTTP code: a 404 with a page gives 0, and
// a 200 with an empty body gives -1.
int32_t Http_CompleteText(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    int64_t size = context->data ? context->dataSize : 0;
    // The received bytes carry no terminating zero of their own, hence the extra byte; with no
    // data this yields an empty text.
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(size) + 1, __FILE__, __LINE__, false));
    if (size > 0)
        memcpy(text, context->data, static_cast<size_t>(size));
    text[size] = '\0';
    *asyncLoad = CreateDsMap(6, "id", static_cast<double>(context->id), nullptr, "url", 0.0, context->url ? context->url : "",
                             "result", 0.0, text, "http_status", static_cast<double>(context->httpStatus), nullptr,
                             "response_headers", static_cast<double>(context->headersMap), nullptr, "status",
                             size > 0 ? 0.0 : -1.0, nullptr);
    MemoryManager::Free(text);
    MemoryManager::Free(context->data);
    // The block was freed just above, so the context must not keep pointing at it or claim any
    // capacity.
    context->data = nullptr;
    context->dataCapacity = 0;
    return ASYNC_EVENT_HTTP;
}

int32_t Http_CompleteBuffer(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad)
{
    auto* buffer = static_cast<IBuffer*>(userData);
    int64_t size = context->data ? context->dataSize : 0;
    // Limited before the narrowing to 32 bits. Only this many bytes are copied, while
    // "contentLength" and "sizeDownloaded" report the full size.
    int32_t count = static_cast<int32_t>(size > BUFFER_MAX_SIZE ? BUFFER_MAX_SIZE : size);
    double position = -1;
    if (buffer) {
        if (count > 0) {
            // Writing starts at the buffer's current position. The buffer's type picks the two
            // flags, with a buffer of size 0 treated like a growing one. A negative return leaves
            // the position unchanged.
            int32_t end = IBuffer_CopyMemory(buffer, context->data, count, 0, count, buffer->m_position,
                                             buffer->m_type == BUFFER_GROW || buffer->m_size == 0,
                                             buffer->m_type == BUFFER_WRAP, false);
            if (end >= 0)
                buffer->m_position = end;
        }
        // "result" is the position after the write, or -1 without a buffer.
        position = buffer->m_position;
    }
    *asyncLoad = CreateDsMap(8, "id", static_cast<double>(context->id), nullptr, "url", 0.0, context->url ? context->url : "",
                             "result", position, nullptr, "http_status", static_cast<double>(context->httpStatus),
                             nullptr, "response_headers", static_cast<double>(context->headersMap), nullptr,
                             "contentLength", static_cast<double>(size), nullptr, "sizeDownloaded",
                             static_cast<double>(size), nullptr, "status", count > 0 ? 0.0 : -1.0, nullptr);
    // Comes last because the buffer is used up to here; once its user is gone, this request no
    // longer keeps it from being deleted.
    Http_ReleaseTarget(context);
    return ASYNC_EVENT_HTTP;
}

// "status" follows the file write alone, so a 404 page that is written successfully still gives 0;
// the script has to look at "http_status" as well.
int32_t Http_CompleteFile(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad)
{
    const char* path = static_cast<const char*>(userData);
    int64_t size = context->data ? context->dataSize : 0;
    bool written = path && LoadSave_WriteSaveFile(path, context->data, size);
    *asyncLoad = CreateDsMap(6, "id", static_cast<double>(context->id), nullptr, "url", 0.0, context->url ? context->url : "",
                             "result", 0.0, path ? path : "", "http_status", static_cast<double>(context->httpStatus),
                             nullptr, "response_headers", static_cast<double>(context->headersMap), nullptr, "status",
                             written ? 0.0 : -1.0, nullptr);
    // The map's "result" is made from this path, so it may be freed only after the map is built.
    Http_FreePath(context);
    return ASYNC_EVENT_HTTP;
}

void Http_RegisterFunctions()
{
    // The number is the argument count. The functions still check argc themselves before they read
    // an argument.
    Code_Function_Add("http_post_string", F_HttpPostString, 2, true);
    Code_Function_Add("http_get", F_HttpGet, 1, true);
    Code_Function_Add("http_get_file", F_HttpGetFile, 2, true);
    Code_Function_Add("http_request", F_HttpRequest, 4, true);
    Code_Function_Add("http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0, true);
    Code_Function_Add("http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1, true);
}
