// The client side of the connection handshake and the connect that wraps it.
#pragma once
#include <cstdint>

class zySocket;

// The connect, then — unless connects are asynchronous — the handshake when engineHandshake is set.
int32_t ConnectWrap(zySocket* socket, const char* url, int32_t port, bool engineHandshake);
