// The freeing of every request context, without events.
#include "net/net_setup.h"

#include "data/async_post.h"
#include "data/ds_native.h"
#include "net/http_request.h"
#include "script/event.h"

// Drains the request list under the HTTP lock, then the ds lock: each head is unlinked before its
// clean-up and deletion, so the loop always moves on.
void AsyncQueue_FreeAll()
{
    Http_ReleaseTransfer();
    HttpMutexGuard httpLock;
    DsMutexGuard dsLock;
    while (HTTP_REQ_CONTEXT* context = g_HttpRequestList) {
        HttpRequestList_Unlink(nullptr, context);
        if (context->onCleanup)
            context->onCleanup(context);
        delete context;
    }
    g_AsyncLoadMap = -1;
}
