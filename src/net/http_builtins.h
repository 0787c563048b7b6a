// The HTTP request builtins and the completion routines that turn a finished request into the
// result map of the asynchronous HTTP event.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
struct HTTP_REQ_CONTEXT;

#define HTTP_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

HTTP_BUILTIN(F_HttpGet);
HTTP_BUILTIN(F_HttpPostString);
HTTP_BUILTIN(F_HttpGetFile);
HTTP_BUILTIN(F_HttpRequest);
HTTP_BUILTIN(F_HttpGetRequestCrossorigin);
HTTP_BUILTIN(F_HttpSetRequestCrossorigin);

#undef HTTP_BUILTIN

// {"id", "url", "result" (the bytes as text), "http_status", "response_headers", "status"}.
int32_t Http_CompleteText(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
// The bytes copied into the target buffer (the user data) at its position; adds "contentLength" and
// "sizeDownloaded" before "status".
int32_t Http_CompleteBuffer(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
// The bytes written to the path (the user data); "result" is the path.
int32_t Http_CompleteFile(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
