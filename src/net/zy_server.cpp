// zyServer: accepting, greeting, reading and dropping clients, and receiving datagrams.
#include "net/zy_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "core/console.h"
#include "core/debugger_link.h"
#include "core/memory_manager.h"
#include "data/buffer.h"
#include "net/net_signatures.h"
#include "net/socket_table.h"
#include "net/zy_socket.h"
#include "vm/vm_breakpoints.h"

// Runs one server: a listening socket with its clients for stream kinds, or a single receiving
// socket for datagram kinds. Init sets up the socket that Process needs, and SetId gives the slot
// that posted events carry. Each Process call is one pass that does not wait: streams are polled,
// newcomers accepted and ready clients read, while datagrams are drained into HandleClientMessage.
// An accepted client goes from state 1 (greeted) to 2 (connected) and 3 (gone); a raw server skips
// 1. Entry 0 of the client table is the server's own socket, so clients start at 1.
void* zyServer::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void zyServer::operator delete(void* block)
{
    MemoryManager::Free(block);
}

zyServer::zyServer(bool isRaw) : raw(isRaw)
{
    receiveBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(receiveSize), __FILE__, __LINE__, false));
    Network_Start();
}

zyServer::~zyServer()
{
    // Debugger clients have no slot that would free them.
    for (int32_t i = 1; clients && i < SERVER_TABLE_SIZE; i++)
        if (clients[i] && clients[i]->debuggerLink)
            delete clients[i];
    // This socket is also entry 0 of the table, which the loop above leaves out so that it is not
    // deleted twice.
    delete ownSocket;
    MemoryManager::Free(clients);
    MemoryManager::Free(receiveBuffer);
}

int32_t zyServer::Init(int32_t socketKind, int32_t port, int32_t limit, bool isDebugger)
{
    maxClients = limit;
    kind = socketKind;
    debugger = isDebugger;
    if (kind > 6 || kind == 2 || kind < 0)
        return -1;
    auto* own = new zySocket(kind);
    own->debuggerLink = isDebugger;
    int rc = own->CreateServerSocket();
    if (own->fd < 0 || rc != 0) {
        if (own->fd < 0)
            g_pLogConsole->Output("Error: Can't open main server socket\n");
        delete own;
        // A failure never returns 0: a missing descriptor with an rc of 0 becomes -1, while a
        // negative rc is passed on.
        return rc < 0 ? rc : -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    rc = own->Bind(&address);
    if (rc != 0) {
        g_pLogConsole->Output("cannot bind port %d\n", port);
        delete own;
        return rc;
    }
    if (kind == 0) {
        rc = own->Listen(5);
        if (rc != 0) {
            g_pLogConsole->Output("cannot listen on selected port\n");
            delete own;
            return rc;
        }
    }
    // Port 0 takes whatever the system gives; the server reports the port it really has.
    socklen_t length = sizeof address;
    getsockname(own->fd, reinterpret_cast<sockaddr*>(&address), &length);
    own->port = ntohs(address.sin_port);
    // The server takes ownership only after every step has passed; each failure above deletes the
    // socket itself.
    ownSocket = own;
    clients = static_cast<zySocket**>(
        MemoryManager::Alloc(sizeof(zySocket*) * SERVER_TABLE_SIZE, __FILE__, __LINE__, true));
    clients[0] = own;
    tableEnd = 1;
    return 0;
}

void zyServer::SetId(int32_t slot)
{
    id = slot;
    // Datagrams are handled with the own socket in the client's place, so it needs the slot too.
    if (ownSocket)
        ownSocket->slotId = slot;
}

bool zyServer::AddClient(zySocket* client)
{
    // Init put the own socket in entry 0, so the first free entry is 1 or higher. Entries emptied
    // by RemoveClient are used again, and tableEnd only grows.
    for (int32_t i = 0; i < SERVER_TABLE_SIZE; i++)
        if (!clients[i]) {
            clients[i] = client;
            if (i >= tableEnd)
                tableEnd = i + 1;
            return true;
        }
    return false;
}

bool zyServer::HasClient(const zySocket* client) const
{
    // Only pointers are compared, so this may be asked about a socket that has already been freed.
    for (int32_t i = 1; clients && i < tableEnd; i++)
        if (clients[i] == client)
            return true;
    return false;
}

bool zyServer::RemoveClient(zySocket* client)
{
    for (int32_t i = 1; clients && i < tableEnd; i++)
        if (clients[i] == client) {
            clients[i] = nullptr;
            // Counted down only when the client was found, so removing it twice does not skew the
            // count.
            clientCount--;
            return true;
        }
    return false;
}

void zyServer::Process()
{
    if (!ownSocket)
        return;
    if (kind == 1 || kind == 4 || kind == 5)
        ProcessDatagram();
    else
        ProcessStream();
}

void zyServer::Refuse(zySocket* client)
{
    client->GetPeerName();
    g_pLogConsole->Output("Client Refused: %s\n", client->ip);
    if (client->Send(NET_REFUSAL, NET_REFUSAL_SIZE) < NET_REFUSAL_SIZE)
        g_pLogConsole->Output("send error\n");
    // The client is not yet in the table or a socket slot, so a plain delete is enough; the caller
    // must not use it afterwards.
    delete client;
}

// Frees a client that never became connected: no map is posted for it.
void zyServer::DropClient(zySocket* client)
{
    RemoveClient(client);
    // A debugger client has no socket slot, so it is deleted directly; the others are released
    // through their slot.
    if (client->debuggerLink)
        delete client;
    else
        FreeSocketByPointer(client);
}

void zyServer::Accept()
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    int descriptor = accept(ownSocket->fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (descriptor < 0)
        return;
    auto* client = new zySocket(descriptor, kind, true);
    // Besides linking the client to its server, this makes WebSocket_Send leave its frames
    // unmasked.
    client->server = this;
    bool tableFull = true;
    // The limit may exceed the table, so free entries are checked as well. This also ensures that
    // AddClient below finds room, which is why its result is not tested.
    for (int32_t i = 1; i < SERVER_TABLE_SIZE && tableFull; i++)
        tableFull = clients[i] != nullptr;
    if (clientCount >= maxClients || tableFull) {
        Refuse(client);
        return;
    }
    int32_t slot = -1;
    if (debugger) {
        client->debuggerLink = true;
    } else {
        slot = AllocSocket();
        if (slot < 0) {
            Refuse(client);
            return;
        }
        g_SocketSlots[slot].acceptedClient = true;
        g_SocketSlots[slot].socket = client;
    }
    client->slotId = slot;
    clientCount++;
    AddClient(client);
    client->GetPeerName();
    g_pLogConsole->Output("Client(%d) Connected: %s\n", slot, client->ip);
    client->port = ownSocket->port;
    if (debugger)
        client->debuggerBuffer = Buffer_Make(DEBUGGER_BUFFER_SIZE, BUFFER_GROW, 1);
    // The connect event waits until HandleClientMessage has accepted the answer to this greeting,
    // so a client that fails it never shows up in the script.
    if (!raw) {
        client->state = 1;
        if (client->Send(NET_GREETING, NET_GREETING_SIZE) < NET_GREETING_SIZE) {
            g_pLogConsole->Output("send error\n");
            DropClient(client);
        }
        return;
    }
    client->state = 2;
    Network_PostConnectEvent(id, slot, client->port, client->otherPort, client->ip, true);
}

void zyServer::ClientGone(zySocket* client)
{
    g_pLogConsole->Output("Client(%d) Disconnected: %s\n", client->slotId, client->ip);
    // These are copied because the client is freed before the disconnect event that needs them is
    // posted.
    int32_t port = client->port;
    int32_t otherPort = client->otherPort;
    char ip[64];
    memcpy(ip, client->ip, sizeof ip);
    // Read before the state is overwritten; it decides below whether a disconnect is reported.
    int32_t previous = client->state;
    RemoveClient(client);
    client->Close();
    client->state = 3;
    if (client->debuggerLink) {
        delete client;
        if (previous == 2) {
            // A logged-in debugger leaves no breakpoint or pause behind.
            VM_Breakpoints_Reset();
            Debug_SetPaused(false);
            Debug_SetConnected(false);
        }
        return;
    }
    int32_t slot = FreeSocketByPointer(client);
    // Only a client that reached state 2 had a connect event, so only then does a disconnect event
    // follow.
    if (previous > 1)
        Network_PostConnectEvent(id, slot, port, otherPort, ip, false);
}

void zyServer::ProcessStream()
{
    SocketMutexGuard hold;
    pollfd watch[SERVER_TABLE_SIZE];
    zySocket* watched[SERVER_TABLE_SIZE];
    nfds_t count = 0;
    // The sockets are copied first because accepting, dropping and message handling change the
    // table during the pass; a client accepted now is polled in the next one.
    for (int32_t i = 0; i < tableEnd; i++)
        if (clients[i] && clients[i]->fd >= 0) {
            watch[count] = {clients[i]->fd, POLLIN, 0};
            watched[count++] = clients[i];
        }
    if (poll(watch, count, 0) <= 0)
        return;
    for (nfds_t i = 0; i < count; i++) {
        if (!(watch[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        zySocket* client = watched[i];
        if (client == ownSocket) {
            Accept();
            continue;
        }
        // Handling an earlier entry may have removed this client, so it is looked up by pointer
        // before it is used.
        if (!HasClient(client))
            continue;
        bool alive = client->ReadStream(this);
        // Tested before alive: a failed login only sets this flag, since HandleClientMessage can
        // run inside the client's own read, and the client is freed here once that read has
        // returned.
        if (client->dropRequested)
            DropClient(client);
        else if (!alive)
            ClientGone(client);
    }
}

void zyServer::ProcessDatagram()
{
    pollfd watch = {ownSocket->fd, POLLIN, 0};
    if (poll(&watch, 1, 0) <= 0)
        return;
    // Reads until the queue is empty, when MSG_DONTWAIT makes recvfrom fail instead of waiting.
    for (;;) {
        sockaddr_in from = {};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(ownSocket->fd, receiveBuffer, size_t(receiveSize), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            break;
        // An empty datagram is valid and does not mean that a peer closed, so reading goes on.
        if (n == 0)
            continue;
        // The sender's address is written into the own socket, so the message is handled with that
        // socket standing for the sender.
        inet_ntop(AF_INET, &from.sin_addr, ownSocket->ip, sizeof ownSocket->ip);
        ownSocket->port = ntohs(from.sin_port);
        ownSocket->otherPort = ownSocket->port;
        HandleClientMessage(ownSocket, receiveBuffer, int32_t(n));
    }
}

void zyServer::HandleClientMessage(zySocket* client, const uint8_t* bytes, int32_t size)
{
    if (client->state == 1) {
        // The size is compared first, so the words are read only from an answer of the full
        // length.
        bool valid = size == NET_ANSWER_SIZE && Net_ReadWord(bytes) == NET_ANSWER_SIGNATURE_1 &&
                     Net_ReadWord(bytes + 4) == NET_ANSWER_SIGNATURE_2 &&
                     Net_ReadWord(bytes + 8) == uint32_t(NET_ANSWER_SIZE);
        if (!valid) {
            g_pLogConsole->Output("ERROR: login failed\n");
            client->dropRequested = true;
            return;
        }
        uint8_t ack[NET_ACK_SIZE];
        Net_WriteWord(ack, NET_ACK_SIGNATURE_1);
        Net_WriteWord(ack + 4, NET_ACK_SIGNATURE_2);
        Net_WriteWord(ack + 8, NET_ACK_SIZE);
        client->Send(ack, NET_ACK_SIZE);
        client->state = 2;
        if (client->debuggerLink) {
            DebuggerDestroyIPSocket();
            Debug_SetConnected(true);
            return;
        }
        Network_PostConnectEvent(id, client->slotId, client->port, client->otherPort, client->ip, true);
        return;
    }
    // Datagram kinds have no greeting, so their messages pass without the connected state.
    bool datagram = kind == 1 || kind == 4 || kind == 5;
    if (client->state != 2 && !datagram)
        return;
    if (client->debuggerLink && size >= 12 && Net_ReadWord(bytes) == NET_DEBUG_MAGIC &&
        Net_ReadWord(bytes + 4) == NET_DEBUG_HEADER_WORD) {
        // Rewound so that each debugger packet starts at the beginning of the reused buffer.
        if (client->debuggerBuffer)
            client->debuggerBuffer->m_position = 0;
        Network_PostDebugPacket(client, client->debuggerBuffer, bytes, size);
        return;
    }
    client->PostData(size, bytes);
}
