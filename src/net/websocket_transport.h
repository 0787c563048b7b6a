// The WebSocket client transport of kind-6 sockets: the upgrade, and frames around each send and read.
#pragma once
#include <cstdint>

class zySocket;
class zyServer;

// Frames and assembled messages above this size close the socket as if the peer had gone.
constexpr int64_t WEBSOCKET_MESSAGE_CAP = 64LL * 1024 * 1024;
// Bytes of "HTTP/1.1 101 " an asynchronous upgrade waits for before it reads the answer.
constexpr int32_t WEBSOCKET_STATUS_BYTES = 13;
// A response header block longer than this fails the upgrade.
constexpr int32_t WEBSOCKET_RESPONSE_CAP = 65536;

// Writes the upgrade request for host:port with the 24-character key into out (capacity bytes);
// its length, or -1 when it does not fit.
int32_t WebSocket_Request(const char* host, int32_t port, const char* key, char* out, int32_t capacity);
// The length of the response's header block: above 0 a "101" block that is whole, 0 not all there yet,
// -1 refused (another status, or no end within the cap).
int32_t WebSocket_ResponseEnd(const uint8_t* bytes, int32_t size);
// Writes one frame of opcode (FIN set) into out: the 12-byte message header when header is set, then the payload,
// masked with key when key is given. Its size; out holds 14 + 12 + size bytes.
int64_t WebSocket_BuildFrame(uint8_t opcode, bool header, const uint8_t* bytes, int64_t size,
                             const uint8_t* key, uint8_t* out);

// The upgrade request to host and its answer, within limitMs: zySocket::ReadWebSocketResponse's results but 0.
int32_t WebSocket_Upgrade(zySocket* socket, const char* host, int32_t limitMs, bool engineHandshake);
// The status code of a Close frame for a connection that ends normally.
constexpr int32_t WEBSOCKET_CLOSE_NORMAL = 1000;
// Sends a Close frame carrying size bytes of status (0 or 2); nothing is sent after it.
int32_t WebSocket_SendClose(zySocket* socket, const uint8_t* status, int32_t size);
// Before a connected WebSocket is closed from this end: Close(1000), unless a Close went out already.
void WebSocket_Shutdown(zySocket* socket);
