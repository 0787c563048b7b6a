// The socket table: slots, freeing sockets and servers with their clients, and the network pass.
#include "net/net_setup.h"
#include "net/socket_table.h"

#include "core/console.h"
#include "net/reliable_udp.h"
#include "net/websocket_transport.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"

// Keeps the fixed table through which sockets and servers are found by slot number, and drives
// them once per pass. A slot is reserved by AllocSocket, filled in by its caller and emptied by
// FreeSocket, which also deletes the socket or server in it. The pass finishes pending connects,
// lets servers process their clients, reads the remaining sockets and then runs the reliable UDP
// timers.
SocketSlot g_SocketSlots[SOCKET_TABLE_SIZE];
// Network_Shutdown writes the same values back, so a changed default has to be changed there too.
NetworkConfig g_NetworkConfig = {50000, false, 5000, false};

// Takes the lowest free slot and marks it used under the lock, so two threads cannot get the same
// one; -1 when all 64 are taken.
int32_t AllocSocket()
{
    SocketMutexGuard hold;
    for (int32_t slot = 0; slot < SOCKET_TABLE_SIZE; slot++) {
        SocketSlot& entry = g_SocketSlots[slot];
        if (!entry.inUse) {
            entry = SocketSlot{true, false, nullptr, nullptr};
            return slot;
        }
    }
    return -1;
}

void FreeSocket(int32_t slot)
{
    if (slot < 0 || slot >= SOCKET_TABLE_SIZE) {
        g_pLogConsole->Output("FreeSocket: Specified socket %d invalid\n", slot);
        return;
    }
    SocketMutexGuard hold;
    SocketSlot& entry = g_SocketSlots[slot];
    if (!entry.inUse)
        return;
    // Cleared first, so a nested call for the same slot returns early instead of deleting twice.
    entry.inUse = false;
    entry.acceptedClient = false;
    ReliableUdp_ForgetSlot(slot);
    if (zyServer* server = entry.server) {
        // RemoveClient's result picks out the accepted sockets that belong to this server; they go
        // before the server does.
        for (SocketSlot& other : g_SocketSlots)
            if (other.acceptedClient && other.socket && server->RemoveClient(other.socket)) {
                delete other.socket;
                other = SocketSlot{};
            }
        delete server;
    }
    if (zySocket* socket = entry.socket) {
        // Every server drops the socket before it is deleted, so none keeps a dangling pointer.
        for (SocketSlot& other : g_SocketSlots)
            if (other.server)
                other.server->RemoveClient(socket);
        WebSocket_Shutdown(socket);
        socket->Close();
        socket->state = 3;
        delete socket;
    }
    entry.socket = nullptr;
    entry.server = nullptr;
}

int32_t FindSocketSlot(const zySocket* socket)
{
    SocketMutexGuard hold;
    for (int32_t slot = 0; slot < SOCKET_TABLE_SIZE; slot++)
        if (g_SocketSlots[slot].inUse && g_SocketSlots[slot].socket == socket)
            return slot;
    return -1;
}

int32_t FreeSocketByPointer(zySocket* socket)
{
    SocketMutexGuard hold;
    int32_t slot = FindSocketSlot(socket);
    if (slot >= 0)
        FreeSocket(slot);
    return slot;
}

// Clears the entries without closing or deleting what they point to; FreeSocket does that.
void Network_ResetTable()
{
    SocketMutexGuard hold;
    for (SocketSlot& entry : g_SocketSlots)
        entry = SocketSlot{};
}

void Network_Start()
{
    g_NetworkConfig.started = true;
}

void Network_Shutdown()
{
    for (int32_t slot = 0; slot < SOCKET_TABLE_SIZE; slot++)
        FreeSocket(slot);
    g_NetworkConfig = NetworkConfig{50000, false, 5000, false};
}

static void Network_ReadSlot(SocketSlot& entry)
{
    zySocket* socket = entry.socket;
    if (!socket || !socket->receiveBuffer || entry.acceptedClient || socket->connectPending || socket->handshaking)
        return;
    switch (socket->kind) {
    case 1:
    case 4:
    case 5:
        socket->ReadDatagrams();
        break;
    case 0:
    case 3:
    case 6:
        // A script socket whose peer closed posts nothing.
        socket->ReadStream(nullptr);
        break;
    default:
        break;
    }
}

void Network_ProcessSockets()
{
    {
        SocketMutexGuard hold;
        for (int32_t slot = 0; slot < SOCKET_TABLE_SIZE; slot++) {
            SocketSlot& entry = g_SocketSlots[slot];
            if (!entry.inUse)
                continue;
            // Runs before the read, so a connect that completes here can be read from in the same
            // pass.
            if (entry.socket)
                entry.socket->ProcessConnect();
            if (entry.server)
                entry.server->Process();
            else
                Network_ReadSlot(entry);
        }
    }
    ReliableUdp_Update();
}

void Network_ProcessServers()
{
    SocketMutexGuard hold;
    for (SocketSlot& entry : g_SocketSlots)
        if (entry.inUse && entry.server)
            entry.server->Process();
}
