// "SocketMutex" and the per-thread list of network posts performed after the outermost release.
#include "net/socket_table.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/debugger_link.h"
#include "core/memory_manager.h"
#include "data/async_post.h"
#include "data/buffer.h"
#include "data/ds_native.h"

namespace {

// Defers network events until the calling thread has let go of the socket mutex. The posting
// functions fill a post and append it to a list private to the thread; the unlock that ends the
// outermost hold, or the posting call itself when nothing is held, then runs the list in order. A
// post becomes a ds map for the async networking event or goes to the debugger link. Each lock
// needs its unlock on the same thread, or the posts stay queued.
struct NetPost {
    int32_t kind;
    int32_t id;
    int32_t socket;
    int32_t port;
    int32_t otherPort;
    int32_t succeeded;
    char ip[64];
    uint8_t* bytes;
    int32_t size;
    IBuffer* debugBuffer;
    zySocket* debugSocket;
    NetPost* next;
};

// Recursive because holders call functions that lock again, as FreeSocketByPointer does with
// FreeSocket.
std::recursive_mutex& SocketMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Each thread performs only what it queued itself, so a post never waits on another thread's lock.
thread_local int32_t t_depth = 0;
thread_local NetPost* t_head = nullptr;
thread_local NetPost* t_tail = nullptr;

void Post_Perform(NetPost* post)
{
    switch (post->kind) {
    case NET_POST_CONNECTED:
    case NET_POST_DISCONNECTED: {
        // The event type is the post's kind, 1 or 2. Each entry is a key, a number and a text;
        // only ip is given as text.
        int32_t map = CreateDsMap(6, "type", double(post->kind), nullptr, "id", double(post->id), nullptr, "socket",
                                  double(post->socket), nullptr, "port", double(post->port), nullptr, "other_port",
                                  double(post->otherPort), nullptr, "ip", 0.0, post->ip);
        Async_PostEventWithMap(map, ASYNC_EVENT_NETWORKING);
        break;
    }
    case NET_POST_CONNECT_RESULT: {
        int32_t map = CreateDsMap(6, "type", 4.0, nullptr, "socket", double(post->socket), nullptr, "id",
                                  double(post->id), nullptr, "succeeded", double(post->succeeded), nullptr, "ip",
                                  0.0, post->ip, "port", double(post->port), nullptr);
        Async_PostEventWithMap(map, ASYNC_EVENT_NETWORKING);
        break;
    }
    case NET_POST_DATA: {
        // The buffer takes over the copy made at posting.
        int32_t buffer = Buffer_CreateFromData(post->bytes, post->size, true, BUFFER_FIXED, 1);
        // Without this, Post_Flush would free memory the buffer now owns.
        post->bytes = nullptr;
        int32_t map = CreateDsMap(6, "type", 3.0, nullptr, "id", double(post->id), nullptr, "buffer", double(buffer),
                                  nullptr, "size", double(post->size), nullptr, "ip", 0.0, post->ip, "port",
                                  double(post->port), nullptr);
        Async_PostEventWithMapAndBuffer(map, buffer, ASYNC_EVENT_NETWORKING);
        break;
    }
    case NET_POST_DEBUG_PACKET:
        ProcessDebugPacket(post->debugSocket, post->debugBuffer, post->bytes, post->size);
        break;
    default:
        break;
    }
}

void Post_Flush()
{
    while (t_head) {
        NetPost* post = t_head;
        // Unlinked before it is performed: if handling it locks and unlocks the mutex, the nested
        // flush starts at the next post and cannot run this one twice.
        t_head = post->next;
        // A tail left behind would make Post_Queue append to a freed post.
        if (!t_head)
            t_tail = nullptr;
        Post_Perform(post);
        MemoryManager::Free(post->bytes);
        MemoryManager::Free(post);
    }
}

NetPost* Post_New(int32_t kind, const char* ip)
{
    // The list relies on next starting null, since Post_Queue does not set it on the new post.
    auto* post = static_cast<NetPost*>(MemoryManager::Alloc(sizeof(NetPost), __FILE__, __LINE__, true));
    post->kind = kind;
    if (ip)
        snprintf(post->ip, sizeof post->ip, "%s", ip);
    return post;
}

void Post_Queue(NetPost* post)
{
    if (t_tail)
        t_tail->next = post;
    else
        t_head = post;
    t_tail = post;
    if (t_depth == 0)
        Post_Flush();
}

} // namespace

void SocketMutex_Lock()
{
    SocketMutex().lock();
    // std::recursive_mutex does not tell how deeply it is held, so each thread keeps its own
    // count.
    t_depth++;
}

void SocketMutex_Unlock()
{
    t_depth--;
    // Released before the flush, because handling a post may need other locks, and by the lock
    // order "DsMutex" must not be taken while this one is held.
    SocketMutex().unlock();
    if (t_depth == 0)
        Post_Flush();
}

void Network_PostConnectEvent(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* ip,
                              bool connected)
{
    NetPost* post = Post_New(connected ? NET_POST_CONNECTED : NET_POST_DISCONNECTED, ip);
    post->id = server;
    post->socket = client;
    post->port = port;
    post->otherPort = otherPort;
    Post_Queue(post);
}

void Network_PostConnectResult(int32_t slot, bool succeeded, const char* ip, int32_t port)
{
    NetPost* post = Post_New(NET_POST_CONNECT_RESULT, ip);
    post->id = slot;
    // Only one slot is involved, so the map names it as both id and socket.
    post->socket = slot;
    post->succeeded = succeeded ? 1 : 0;
    post->port = port;
    Post_Queue(post);
}

static uint8_t* Post_CopyBytes(const uint8_t* bytes, int32_t size)
{
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size > 0 ? size : 1), __FILE__, __LINE__, false));
    if (size > 0)
        memcpy(copy, bytes, size_t(size));
    return copy;
}

void Network_PostDataEvent(int32_t slot, const uint8_t* bytes, int32_t size, const char* ip, int32_t port)
{
    NetPost* post = Post_New(NET_POST_DATA, ip);
    post->id = slot;
    post->port = port;
    post->size = size;
    // Copied because the post may be performed after the caller has reused its bytes.
    post->bytes = Post_CopyBytes(bytes, size);
    Post_Queue(post);
}

void Network_PostDebugPacket(zySocket* socket, IBuffer* buffer, const uint8_t* bytes, int32_t size)
{
    NetPost* post = Post_New(NET_POST_DEBUG_PACKET, nullptr);
    // Only the bytes are copied. The socket and the reply buffer are borrowed, so both must live
    // until the post has been performed.
    post->debugSocket = socket;
    post->debugBuffer = buffer;
    post->size = size;
    post->bytes = Post_CopyBytes(bytes, size);
    Post_Queue(post);
}
