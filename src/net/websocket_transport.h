// The WebSocket client transport of kind-6 sockets: the upgrade, and frames around each send and read.
#pragma once
#include <cstdint>

class zySocket;

// The upgrade request to host and its answer, within limitMs; false when it failed.
bool WebSocket_Upgrade(zySocket* socket, const char* host, int32_t limitMs);
// The payload bytes carried by bytes received; *payload points into bytes or into the socket's frames.
int64_t WebSocket_Decode(zySocket* socket, const uint8_t* bytes, int64_t size, const uint8_t** payload);
// Sends the bytes in one frame, with the 12-byte message header in front when withHeader is set.
int32_t WebSocket_SendFrame(zySocket* socket, const void* bytes, int32_t size, bool withHeader);
