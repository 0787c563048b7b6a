// least real: the WebSocket transport will send the RFC 6455 upgrade, check the answer, mask outgoing
// frames and unframe incoming ones; until then kind-6 sockets carry bytes unchanged.
#include "net/websocket_transport.h"

#include "net/zy_socket.h"

bool WebSocket_Upgrade(zySocket*, const char*, int32_t)
{
    return true;
}

int64_t WebSocket_Decode(zySocket*, const uint8_t* bytes, int64_t size, const uint8_t** payload)
{
    *payload = bytes;
    return size;
}

int32_t WebSocket_SendFrame(zySocket* socket, const void* bytes, int32_t size, bool withHeader)
{
    return withHeader ? socket->SendPacket(bytes, size) : socket->Send(bytes, size);
}
