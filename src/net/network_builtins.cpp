// The seventeen network builtins over the socket table, and their registration.
#include <sys/socket.h>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/builtin_result.h"
#include "net/net_handshake.h"
#include "net/net_setup.h"
#include "net/network_builtins.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/websocket_transport.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// The socket a send goes through: a slot's socket, or for a server slot its own socket.
static zySocket* Network_SlotSendSocket(int32_t slot)
{
    // The range test must stay ahead of the array access, since slot comes straight from script
    // arguments. An unused slot gives null, as does a server without a socket of its own.
    if (slot < 0 || slot >= SOCKET_TABLE_SIZE || !g_SocketSlots[slot].inUse)
        return nullptr;
    SocketSlot& entry = g_SocketSlots[slot];
    if (entry.socket)
        return entry.socket;
    return entry.server ? entry.server->ownSocket : nullptr;
}

// The buffer's bytes and the size cut to the buffer's; false for a missing buffer or a negative size.
static bool Send_Bytes(int32_t bufferId, int32_t size, const uint8_t** bytes, int32_t* length)
{
    // The size is clipped, not refused: 100 bytes asked of a 40-byte buffer become 40. The pointer
    // leads into the buffer's own memory. On false neither output is written, so callers must test
    // the result before using them.
    IBuffer* buffer = Buffer_Get(bufferId);
    if (!buffer || size < 0)
        return false;
    *bytes = buffer->m_data;
    *length = size < buffer->m_size ? size : buffer->m_size;
    return true;
}

// Returns the new slot, or -1 after an error. With withPort the socket is also bound to port on
// every local interface, except for kind 3.
static int32_t Socket_Create(int32_t kind, bool withPort, int32_t port)
{
    if (kind == 2) {
        RaiseError("Error: Bluetooth not yet implemented");
        return -1;
    }
    Network_Start();
    // Held to the end of the function, so finding the slot and filling it happen as one step for
    // other users of the lock.
    SocketMutexGuard hold;
    int32_t slot = AllocSocket();
    if (slot < 0) {
        RaiseError("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new zySocket(kind);
    socket->AllocReceiveBuffer(65536);
    socket->slotId = slot;
    // From here the table refers to the socket, which lets the failure path below clean up through
    // FreeSocket with the slot number alone.
    g_SocketSlots[slot].socket = socket;
    // Kinds 1, 4 and 5 get their descriptor now even without a port; for other kinds that happens
    // here only when a port was given.
    if (withPort || kind == 1 || kind == 4 || kind == 5)
        socket->CreateClientSocket();
    if (withPort && kind != 3) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        // The port is cut to 16 bits before it is put in network byte order, so 65537 would bind
        // port 1.
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        // A negative fd means there is no descriptor to bind. Both failures release the slot
        // again, so a failed create does not use up a table entry.
        if (socket->fd < 0 || socket->Bind(&address) != 0) {
            FreeSocket(slot);
            return -1;
        }
    }
    return slot;
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Socket_Create(ZyGetInt32(args, 0), false, 0));
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Socket_Create(ZyGetInt32(args, 0), true, ZyGetInt32(args, 1)));
}

// Returns the server's slot or -1. Arguments are checked before a slot is taken, so a refused call
// leaves the table untouched. A count equal to SERVER_MAX_CLIENTS is accepted.
static int32_t Network_CreateServer(int32_t kind, int32_t port, int32_t maxClients, bool raw)
{
    if (maxClients > SERVER_MAX_CLIENTS) {
        RaiseError("Maximum number of clients for server must be less than %d on this platform", SERVER_MAX_CLIENTS);
        return -1;
    }
    if (maxClients < 1) {
        RaiseError("Maximum number of clients for server cannot be less than 1");
        return -1;
    }
    if (kind == 2) {
        RaiseError("Error: Bluetooth not yet implemented");
        return -1;
    }
    SocketMutexGuard hold;
    int32_t slot = AllocSocket();
    if (slot < 0) {
        RaiseError("Cannot allocate anymore sockets");
        return -1;
    }
    auto* server = new zyServer(raw);
    g_SocketSlots[slot].server = server;
    // Init returns 0 on success. On failure the server is deleted and its entry put back to the
    // default value, so the table keeps no pointer to it.
    if (server->Init(kind, port, maxClients, false) != 0) {
        delete server;
        g_SocketSlots[slot] = SocketSlot{};
        return -1;
    }
    // The id is set only once Init has succeeded, when the slot is certain to stay with this
    // server.
    server->SetId(slot);
    return slot;
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Network_CreateServer(ZyGetInt32(args, 0), ZyGetInt32(args, 1), ZyGetInt32(args, 2), false));
}

void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, Network_CreateServer(ZyGetInt32(args, 0), ZyGetInt32(args, 1), ZyGetInt32(args, 2), true));
}

// The socket of a connect builtin, or null after raising "Illegal socket index".
static zySocket* Connect_Socket(int32_t slot)
{
    // A server slot is refused too, because only the entry's socket is looked at and not the
    // server's own one. Connect_Run calls this with the lock held.
    zySocket* socket = nullptr;
    if (slot >= 0 && slot < SOCKET_TABLE_SIZE && g_SocketSlots[slot].inUse)
        socket = g_SocketSlots[slot].socket;
    if (!socket)
        RaiseError("Illegal socket index");
    return socket;
}

// The connect's result code, or INT32_MIN when the arguments were refused.
static int32_t Connect_Run(int argc, RValue* args, bool checkCount, bool handshake)
{
    // INT32_MIN is used for refusals so they stay distinct from the codes a connect returns, such
    // as -1. The count is tested before any argument is read.
    if (checkCount && argc != 3) {
        RaiseError("Illegal argument count");
        return INT32_MIN;
    }
    Network_Start();
    SocketMutexGuard hold;
    zySocket* socket = Connect_Socket(ZyGetInt32(args, 0));
    if (!socket)
        return INT32_MIN;
    // Kind 6 carries the WebSocket upgrade first; raw connects of other kinds skip every handshake.
    if (!handshake && socket->kind != 6)
        return socket->Connect(ZyGetString(args, 1), ZyGetInt32(args, 2));
    // Also taken by a raw connect on kind 6: handshake is then false, and ConnectWrap stops after
    // the WebSocket upgrade.
    return ConnectWrap(socket, ZyGetString(args, 1), ZyGetInt32(args, 2), handshake);
}

// Passes the connect's code to the script unchanged, except that the refusal marker becomes 0 and
// so never shows up as a number there.
static void Connect_Sync(RValue& result, int argc, RValue* args, bool checkCount, bool handshake)
{
    int32_t rc = Connect_Run(argc, args, checkCount, handshake);
    BuiltinResult_Real(result, rc == INT32_MIN ? 0 : rc);
}

// A synchronous connect reports at once; an asynchronous one reports when the pass finishes it.
static void Connect_Async(RValue& result, int argc, RValue* args, bool checkCount, bool handshake)
{
    // Set first, so that refused arguments and failed connects both leave -1 as the answer.
    BuiltinResult_Real(result, -1);
    int32_t rc = Connect_Run(argc, args, checkCount, handshake);
    if (rc == INT32_MIN || rc < 0)
        return;
    int32_t slot = ZyGetInt32(args, 0);
    zySocket* socket = g_SocketSlots[slot].socket;
    // Any one of these flags means the connect or its handshake is still under way. With all three
    // clear the connection is finished, and the result has to be posted here because no later
    // stage would do it.
    bool pending = socket->connectPending || socket->handshaking || socket->handshakeAfterConnect;
    if (!pending)
        Network_PostConnectResult(slot, true, socket->ip, socket->port);
    // Success answers with the slot instead of the connect's code 0; the posted result carries the
    // same slot.
    BuiltinResult_Real(result, slot);
}

// The first flag asks for the argument count test, the second for the engine handshake. The raw
// forms pass false for both.
void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Connect_Sync(result, argc, args, true, true);
}

void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Connect_Sync(result, argc, args, false, false);
}

void F_NetworkConnectAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Connect_Async(result, argc, args, true, true);
}

void F_NetworkConnectRawAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Connect_Async(result, argc, args, false, false);
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The default answer for an unknown slot, a missing buffer or a negative size; only an actual
    // send replaces it.
    BuiltinResult_Real(result, -1);
    SocketMutexGuard hold;
    zySocket* socket = Network_SlotSendSocket(ZyGetInt32(args, 0));
    const uint8_t* bytes;
    int32_t size;
    // The order matters: bytes and size have no value until Send_Bytes returns true. Kind 6 data
    // travels in WebSocket frames, other kinds go through SendPacket.
    if (socket && Send_Bytes(ZyGetInt32(args, 1), ZyGetInt32(args, 2), &bytes, &size))
        BuiltinResult_Real(result, socket->kind == 6 ? socket->SendWebSocketFrame(bytes, size, true)
                                              : socket->SendPacket(bytes, size));
}

// Differs from the packet form in calling Send instead of SendPacket, and in passing false as the
// last argument of the WebSocket frame call.
void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    SocketMutexGuard hold;
    zySocket* socket = Network_SlotSendSocket(ZyGetInt32(args, 0));
    const uint8_t* bytes;
    int32_t size;
    if (socket && Send_Bytes(ZyGetInt32(args, 1), ZyGetInt32(args, 2), &bytes, &size))
        BuiltinResult_Real(result, socket->kind == 6 ? socket->SendWebSocketFrame(bytes, size, false)
                                              : socket->Send(bytes, size));
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, -1);
    Network_Start();
    SocketMutexGuard hold;
    zySocket* socket = Network_SlotSendSocket(ZyGetInt32(args, 0));
    if (!socket)
        return;
    const uint8_t* bytes;
    int32_t size;
    // Tested separately because a missing buffer raises an error here, while the other sends just
    // answer -1. After this, Send_Bytes can fail only on a negative size, which keeps the -1.
    if (!Buffer_Get(ZyGetInt32(args, 2))) {
        RaiseError("Illegal Buffer ID");
        return;
    }
    if (!Send_Bytes(ZyGetInt32(args, 2), ZyGetInt32(args, 3), &bytes, &size))
        return;
    int32_t rc = socket->Broadcast(ZyGetInt32(args, 1), bytes, size);
    // Broadcast's 0 is turned into the number of bytes, after clipping: 100 asked of a 40-byte
    // buffer answers 40. Any other code is passed on.
    BuiltinResult_Real(result, rc == 0 ? size : rc);
}

// network_send_udp and its raw form: one datagram, through reliable UDP when the socket has it and a header
// is asked for.
static void Network_SendUdp(RValue& result, RValue* args, bool withHeader)
{
    // The arguments are socket, address, port, buffer and size, so the buffer pair sits at 3 and
    // 4.
    BuiltinResult_Real(result, -1);
    SocketMutexGuard hold;
    zySocket* socket = Network_SlotSendSocket(ZyGetInt32(args, 0));
    const uint8_t* bytes;
    int32_t size;
    if (!socket || !Send_Bytes(ZyGetInt32(args, 3), ZyGetInt32(args, 4), &bytes, &size))
        return;
    // The reliableUdp flag is switched by F_NetworkSetConfig. The reliable path takes the slot
    // number, the plain one works on the socket. The raw form uses SendTo even when the flag is
    // set.
    if (withHeader && socket->reliableUdp)
        BuiltinResult_Real(result, ReliableUdp_SendReliable(ZyGetInt32(args, 0), ZyGetString(args, 1), ZyGetInt32(args, 2),
                                                     bytes, size));
    else
        BuiltinResult_Real(result, socket->SendTo(ZyGetString(args, 1), ZyGetInt32(args, 2), bytes, size, withHeader));
}

void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Network_SendUdp(result, args, true);
}

void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Network_SendUdp(result, args, false);
}

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Network_Start();
    char text[64];
    Network_ResolveToText(ZyGetString(args, 0), text, sizeof text);
    // The old value is released before the string is written over it; otherwise whatever it held
    // would be lost.
    RValue_Release(&result);
    RValue_InitString(&result, text);
}

void F_NetworkDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Slots of sockets and servers are both given up this way. No result is written.
    FreeSocket(ZyGetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stays the answer for a slot that is out of range, unused or without a socket.
    BuiltinResult_Real(result, 0);
    int32_t slot = ZyGetInt32(args, 0);
    if (slot < 0 || slot >= SOCKET_TABLE_SIZE || !g_SocketSlots[slot].inUse)
        return;
    SocketMutexGuard hold;
    // For a server slot the timeouts are applied to the server's own socket.
    if (zySocket* socket = Network_SlotSendSocket(slot))
        BuiltinResult_Real(result, socket->SetTimeouts(ZyGetInt32(args, 1), ZyGetInt32(args, 2)));
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Keys 0 and 1 change settings shared by all sockets, 2 and 3 switch reliable UDP on and off
    // for one slot, and 4 turns off linger for one slot. The answer is 0 unless the key is unknown
    // or key 4 returns its own code.
    BuiltinResult_Real(result, 0);
    int32_t key = ZyGetInt32(args, 0);
    if (key == 0) {
        // Handshake_Expired reads this value at each test, so a change also applies to stepped
        // handshakes already running.
        g_NetworkConfig.connectTimeoutMs = ZyGetInt32(args, 1);
        return;
    }
    if (key == 1) {
        // Read by ConnectWrap at each connect, so it decides between the blocking and the stepped
        // handshake for later calls.
        g_NetworkConfig.asyncConnect = ZyGetBool(args, 1);
        return;
    }
    // Must come before argument 1 is taken as a slot, which it is only for keys 2 to 4.
    if (key < 2 || key > 4) {
        RaiseError("network_set_config : unknown parameter");
        BuiltinResult_Real(result, -1);
        return;
    }
    int32_t slot = ZyGetInt32(args, 1);
    SocketMutexGuard hold;
    if (slot < 0 || slot >= SOCKET_TABLE_SIZE || !g_SocketSlots[slot].inUse)
        return;
    SocketSlot& entry = g_SocketSlots[slot];
    // Handled ahead of the server test because linger may also be set on a server's own socket,
    // unlike reliable UDP.
    if (key == 4) {
        if (zySocket* socket = Network_SlotSendSocket(slot))
            BuiltinResult_Real(result, socket->SetLingerOff());
        return;
    }
    if (entry.server) {
        RaiseError(key == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                            : "unable to disable reliable UDP on a server it must be a socket");
        return;
    }
    // Key 2 stores true and key 3 false; no other key gets this far.
    if (entry.socket)
        entry.socket->reliableUdp = key == 2;
}

void Network_RegisterFunctions()
{
    // Resets the table before any builtin that uses it is registered.
    Network_ResetTable();
    Code_Function_Add("network_create_socket", F_NetworkCreateSocket, 1, false);
    Code_Function_Add("network_create_socket_ext", F_NetworkCreateSocketExt, 2, false);
    Code_Function_Add("network_create_server", F_NetworkCreateServer, 3, false);
    Code_Function_Add("network_create_server_raw", F_NetworkCreateServerRaw, 3, false);
    // The -1 sets no fixed count, so Connect_Run tests for three arguments itself. The raw forms
    // are registered with 3 and skip that test.
    Code_Function_Add("network_connect", F_NetworkConnect, -1, false);
    Code_Function_Add("network_connect_raw", F_NetworkConnectRaw, 3, false);
    Code_Function_Add("network_connect_async", F_NetworkConnectAsync, -1, false);
    Code_Function_Add("network_connect_raw_async", F_NetworkConnectRawAsync, 3, false);
    Code_Function_Add("network_send_packet", F_NetworkSendPacket, 3, false);
    Code_Function_Add("network_send_raw", F_NetworkSendRaw, 3, false);
    Code_Function_Add("network_send_broadcast", F_NetworkSendBroadcast, 4, false);
    Code_Function_Add("network_send_udp", F_NetworkSendUdp, 5, false);
    Code_Function_Add("network_send_udp_raw", F_NetworkSendUdpRaw, 5, false);
    Code_Function_Add("network_resolve", F_NetworkResolve, 1, false);
    Code_Function_Add("network_destroy", F_NetworkDestroy, 1, false);
    Code_Function_Add("network_set_timeout", F_NetworkSetTimeout, 3, false);
    Code_Function_Add("network_set_config", F_NetworkSetConfig, 2, false);
}
