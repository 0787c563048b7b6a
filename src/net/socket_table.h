// The 64-slot socket table, its configuration, the mutex over it with the network posts made under it,
// and the network pass.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class IBuffer;
class zySocket;
class zyServer;

constexpr int32_t SOCKET_TABLE_SIZE = 64;

struct SocketSlot {
    bool inUse;
    bool acceptedClient;
    zySocket* socket;
    zyServer* server;
};

struct NetworkConfig {
    int32_t connectTimeoutMs;   // key 0
    bool asyncConnect;          // key 1
    int32_t handshakeLimitMs;   // each synchronous handshake read
    bool started;
};

extern SocketSlot g_SocketSlots[SOCKET_TABLE_SIZE];
extern NetworkConfig g_NetworkConfig;

int32_t AllocSocket();
void FreeSocket(int32_t slot);
int32_t FreeSocketByPointer(zySocket* socket);
int32_t FindSocketSlot(const zySocket* socket);
void Network_ResetTable();
void Network_Start();

// The per-step pass's server part alone (run while synchronous reads wait).
void Network_ProcessServers();

// "SocketMutex": recursive, made on first use. Lock order on every thread: "HttpMutex", "DsMutex", "SocketMutex".
// When a thread's outermost hold ends, the posts it queued meanwhile are performed, in order, unlocked.
void SocketMutex_Lock();
void SocketMutex_Unlock();

class SocketMutexGuard {
public:
    SocketMutexGuard() { SocketMutex_Lock(); }
    ~SocketMutexGuard() { SocketMutex_Unlock(); }
    SocketMutexGuard(const SocketMutexGuard&) = delete;
    SocketMutexGuard& operator=(const SocketMutexGuard&) = delete;
};

enum NetPostKind : int32_t {
    NET_POST_CONNECTED = 1,
    NET_POST_DISCONNECTED = 2,
    NET_POST_DATA = 3,
    NET_POST_CONNECT_RESULT = 4,
    NET_POST_DEBUG_PACKET = 5,
};

// Queue a map of type 1 or 2 (server slot, client slot, server port, client port, client ip).
void Network_PostConnectEvent(int32_t server, int32_t client, int32_t port, int32_t otherPort, const char* ip,
                              bool connected);
// Queue a map of type 4 for the slot, with the address and port the socket connected to.
void Network_PostConnectResult(int32_t slot, bool succeeded, const char* ip, int32_t port);
// Queue a map of type 3 whose new buffer holds a copy of the bytes.
void Network_PostDataEvent(int32_t slot, const uint8_t* bytes, int32_t size, const char* ip, int32_t port);
// Queue a debugger packet for the debugger link with the client and its reply buffer; it is handled
// within the same server pass, so the client is still there.
void Network_PostDebugPacket(zySocket* socket, IBuffer* buffer, const uint8_t* bytes, int32_t size);

// network_create_socket, with which the debugger link makes its announce socket too.
void F_NetworkCreateSocket(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
