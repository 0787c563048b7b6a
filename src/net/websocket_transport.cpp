// The WebSocket client transport: upgrade request and answer, frames out, and unframing of reads.
#include "net/websocket_transport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>

#include "core/console.h"
#include "core/digest.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "net/net_signatures.h"
#include "net/socket_table.h"
#include "net/zy_socket.h"
#include "os/timing.h"

// Keys must be unpredictable; the clock would not be.
static void WebSocket_Random(uint8_t* out, size_t count)
{
    size_t got = 0;
    while (got < count) {
        // A short read goes on from the bytes already held, and a call interrupted by a signal is
        // tried again.
        ssize_t n = getrandom(out + got, count - got, 0);
        if (n > 0)
            got += size_t(n);
        else if (n < 0 && errno != EINTR)
            break;
    }
}

int32_t WebSocket_Request(const char* host, int32_t port, const char* key, char* out, int32_t capacity)
{
    int n = snprintf(out, size_t(capacity),
                     "GET / HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n",
                     host, port, key);
    // snprintf returns the length the whole text would need, so a value equal to capacity already
    // means that the last character was lost to the terminator.
    return n < 0 || n >= capacity ? -1 : n;
}

int32_t WebSocket_ResponseEnd(const uint8_t* bytes, int32_t size)
{
    static const char status[] = "HTTP/1.1 101";
    // Only the bytes that have arrived are compared, so a wrong status is refused early: "HTTP/1.1
    // 4" fails at its tenth byte, while "HTTP/1.1 1" still matches and waits for more.
    int32_t prefix = size < 12 ? size : 12;
    if (memcmp(bytes, status, size_t(prefix)) != 0)
        return -1;
    // The scan starts from the first byte on every call, so a blank line split over two reads is
    // still found.
    for (int32_t i = 0; i + 4 <= size; ++i)
        if (memcmp(bytes + i, "\r\n\r\n", 4) == 0)
            return i + 4 > 12 ? i + 4 : -1;
    // Without an end the answer is 0 until the cap is reached; then it turns into a refusal, so an
    // endless header block cannot keep the caller reading.
    return size >= WEBSOCKET_RESPONSE_CAP ? -1 : 0;
}

int64_t WebSocket_BuildFrame(uint8_t opcode, bool header, const uint8_t* bytes, int64_t size,
                             const uint8_t* key, uint8_t* out)
{
    // The message header counts as payload on the wire, so both the length field and the mask
    // cover it. A size of 120 with the header makes n 132, which no longer fits the short length
    // form.
    int64_t n = size + (header ? 12 : 0);
    uint8_t mask = key ? 0x80 : 0;
    int64_t at = 0;
    out[at++] = uint8_t(0x80 | opcode);
    // Lengths up to 125 sit in the second byte itself; 126 announces a 16-bit length and 127 a
    // 64-bit one, high byte first. A payload of 300 is written as 126, 0x01, 0x2C.
    if (n <= 125) {
        out[at++] = uint8_t(mask | n);
    } else if (n < 65536) {
        out[at++] = uint8_t(mask | 126);
        out[at++] = uint8_t(n >> 8);
        out[at++] = uint8_t(n);
    } else {
        out[at++] = uint8_t(mask | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out[at++] = uint8_t(uint64_t(n) >> shift);
    }
    if (key) {
        memcpy(out + at, key, 4);
        at += 4;
    }
    uint8_t* payload = out + at;
    if (header) {
        Net_WriteWord(payload, NET_FRAME_MAGIC);
        Net_WriteWord(payload + 4, NET_FRAME_HEADER_SIZE);
        // This word holds the size without the 12 header bytes, unlike the frame length above.
        Net_WriteWord(payload + 8, uint32_t(size));
    }
    if (size > 0)
        memcpy(payload + (header ? 12 : 0), bytes, size_t(size));
    // Masking comes last, once header and bytes are both in place. It is a plain XOR, so
    // DecodeWebSocket undoes it with the same key, counted from the first payload byte.
    if (key)
        for (int64_t i = 0; i < n; ++i)
            payload[i] ^= key[i & 3];
    return at + n;
}

static int32_t WebSocket_Send(zySocket* socket, uint8_t opcode, const uint8_t* bytes, int64_t size, bool withHeader)
{
    // 14 is the longest frame head: 2 bytes, 8 of extended length and 4 of key. The buffer is
    // sized for that worst case, so 100 bytes with a message header ask for 126.
    int64_t total = 14 + (withHeader ? 12 : 0) + size;
    if (total > INT32_MAX)
        return -1;
    // The buffer only grows here and stays with the socket, so later frames of the same size or
    // less need no allocation.
    if (total > socket->sendSize) {
        socket->sendBuffer =
            static_cast<uint8_t*>(MemoryManager::ReAlloc(socket->sendBuffer, size_t(total), __FILE__, __LINE__));
        socket->sendSize = int32_t(total);
    }
    uint8_t key[4];
    // The protocol has clients mask their frames and servers send them plain. zyServer::Accept
    // sets server on the sockets it accepts, so null marks this end as the client.
    bool masked = socket->server == nullptr;
    if (masked)
        WebSocket_Random(key, sizeof key);
    int64_t length = WebSocket_BuildFrame(opcode, withHeader, bytes, size,
                                          masked ? key : nullptr, socket->sendBuffer);
    if (g_LaunchOptions.networkDebug) {
        g_pLogConsole->Output("WRI : ");
        Network_HexDump(socket->sendBuffer, int32_t(length));
    }
    return socket->Send(socket->sendBuffer, int32_t(length));
}

int32_t zySocket::SendWebSocketFrame(const void* bytes, int32_t size, bool withHeader)
{
    if (!wsOpen)
        return -1;  // no data may follow a Close frame
    return WebSocket_Send(this, 2, static_cast<const uint8_t*>(bytes), size, withHeader);
}

int32_t WebSocket_SendClose(zySocket* socket, const uint8_t* status, int32_t size)
{
    // Cleared before the send, so even when that fails SendWebSocketFrame refuses more data and
    // WebSocket_Shutdown sends no second Close.
    socket->wsOpen = false;
    return WebSocket_Send(socket, 8, status, size, false);
}

void WebSocket_Shutdown(zySocket* socket)
{
    if (socket->kind != 6 || !socket->wsOpen || socket->fd < 0)
        return;
    // The code travels high byte first: 1000 is 0x03E8, sent as 0x03 and 0xE8.
    const uint8_t normal[2] = {uint8_t(WEBSOCKET_CLOSE_NORMAL >> 8), uint8_t(WEBSOCKET_CLOSE_NORMAL & 0xFF)};
    WebSocket_SendClose(socket, normal, 2);
}

// Room for size bytes in a growing block; false when the size passes the cap.
static bool WebSocket_Reserve(uint8_t** block, int64_t* capacity, int64_t size)
{
    if (size > WEBSOCKET_MESSAGE_CAP + 14)
        return false;
    if (size > *capacity) {
        // Doubling keeps a run of small reads from reallocating each time: a capacity of 4096
        // asked for 5000 becomes 8192. An empty block gets exactly the size asked for.
        int64_t grown = *capacity * 2 > size ? *capacity * 2 : size;
        if (grown > WEBSOCKET_MESSAGE_CAP + 14)
            grown = WEBSOCKET_MESSAGE_CAP + 14;
        *block = static_cast<uint8_t*>(MemoryManager::ReAlloc(*block, size_t(grown), __FILE__, __LINE__));
        *capacity = grown;
    }
    return true;
}

bool zySocket::DecodeWebSocket(const uint8_t* bytes, int64_t size, zyServer* server)
{
    if (kind != 6)
        return Consume(bytes, size, server);
    if (size <= 0)
        return true;
    // Bytes left from earlier reads count toward the cap too. Returning false tells the caller to
    // give up the connection, as ReadWebSocketResponse does by closing.
    if (!WebSocket_Reserve(&wsFrames, &wsFramesCapacity, wsFramesHeld + size))
        return false;
    memcpy(wsFrames + wsFramesHeld, bytes, size_t(size));
    wsFramesHeld += size;
    uint8_t* data = wsFrames;
    int64_t held = wsFramesHeld;
    int64_t position = 0;
    // Two bytes are the least that hold the opcode and the length code; a frame may span several
    // reads, and one read may hold several frames.
    while (held - position >= 2) {
        uint8_t* frame = data + position;
        int32_t opcode = frame[0] & 0x0F;
        bool fin = (frame[0] & 0x80) != 0;
        bool masked = (frame[1] & 0x80) != 0;
        if (opcode != 0 && opcode != 1 && opcode != 2 && opcode != 8 && opcode != 9 && opcode != 10) {
            g_pLogConsole->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n",
                                  slotId, opcode, frame[0], int32_t(held - position));
            // Everything held is dropped, later frames included, but the connection is kept.
            wsFramesHeld = 0;
            return true;
        }
        int64_t headerSize = 2;
        uint64_t length = frame[1] & 0x7F;
        if (length == 126)
            headerSize = 4;
        else if (length == 127)
            headerSize = 10;
        if (masked)
            headerSize += 4;
        // Leaving the loop here or at the payload check keeps position at the start of the
        // unfinished frame, so the next call parses it again from its first byte.
        if (held - position < headerSize)
            break;
        if (length == 126) {
            length = uint64_t(frame[2]) << 8 | frame[3];
        } else if (length == 127) {
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = length << 8 | frame[2 + i];
        }
        // A length with its top bit set or beyond the cap is not a frame this socket will hold.
        if (length > uint64_t(WEBSOCKET_MESSAGE_CAP))
            return false;
        if (held - position - headerSize < int64_t(length))
            break;
        // Unmasking happens in place, so it must wait until the whole payload is here: a second
        // pass over the same bytes would mask them again.
        uint8_t* payload = frame + headerSize;
        if (masked) {
            const uint8_t* key = payload - 4;
            for (uint64_t i = 0; i < length; ++i)
                payload[i] ^= key[i & 3];
        }
        position += headerSize + int64_t(length);
        if (opcode == 8) {
            // The closing handshake: the peer's Close is answered with one carrying its status code.
            if (wsOpen)
                WebSocket_SendClose(this, payload, length >= 2 ? 2 : 0);
            if (length >= 2)
                g_pLogConsole->Output("Socket(%d): Connection closed, error code %d.\n", slotId,
                                      int32_t(payload[0]) << 8 | payload[1]);
            else
                g_pLogConsole->Output("Socket(%d): Connection closed, no error.\n", slotId);
            // Whatever follows a Close is discarded, and true is returned because the Close itself
            // is no decoding failure.
            wsFramesHeld = 0;
            return true;
        }
        if (opcode == 9) {
            // A pong echoes the ping's payload. It is built in sendBuffer, so the frames still to
            // be parsed stay intact, and wsPayload is not touched, so a ping may arrive between
            // the fragments of a message.
            WebSocket_Send(this, 10, payload, int64_t(length), false);
            continue;
        }
        if (opcode == 10)
            continue;
        // A data opcode without FIN opens a fragmented message and discards any unfinished one.
        // Opcode 2 without FIN, then 0 without FIN, then 0 with FIN yields one message of three
        // parts.
        if (opcode != 0 && !fin)
            wsPayloadHeld = 0;
        // A message that fits one frame skips this copy and is handed on straight from wsFrames.
        if (opcode == 0 || !fin) {
            int64_t total = wsPayloadHeld + int64_t(length);
            if (total > WEBSOCKET_MESSAGE_CAP ||
                !WebSocket_Reserve(&wsPayload, &wsPayloadCapacity, total))
                return false;
            if (length > 0)
                memcpy(wsPayload + wsPayloadHeld, payload, size_t(length));
            wsPayloadHeld = total;
        }
        if (!fin)
            continue;
        const uint8_t* message = opcode == 0 ? wsPayload : payload;
        int64_t messageSize = opcode == 0 ? wsPayloadHeld : int64_t(length);
        wsPayloadHeld = 0;
        // Only the first message that is not empty is captured; others in the same read take the
        // normal way below.
        if (messageSize > 0 && wsCaptureNext) {
            wsCaptureNext = false;
            CaptureMessage(message, messageSize);
            continue;
        }
        // Each message stands alone: framed packets inside it are split out, nothing waits for the next one.
        if (messageSize > 0)
            ConsumeMessage(message, messageSize, server);
    }
    // The unfinished tail moves to the front for the next read; source and target can overlap,
    // hence memmove.
    memmove(data, data + position, size_t(held - position));
    wsFramesHeld = held - position;
    return true;
}

bool zySocket::SendWebSocketRequest(const char* host)
{
    uint8_t nonce[16];
    // 16 bytes become 24 Base64 characters, and the last place holds the terminator.
    char key[25];
    WebSocket_Random(nonce, sizeof nonce);
    Base64_Encode(nonce, sizeof nonce, key);
    char request[1024];
    int32_t length = WebSocket_Request(host, port, key, request, sizeof request);
    wsResponseHeld = 0;
    // The buffer must be big enough before the first ReadWebSocketResponse, which reads up to this
    // size without checking receiveSize.
    if (receiveSize < WEBSOCKET_RESPONSE_CAP + 1)
        AllocReceiveBuffer(WEBSOCKET_RESPONSE_CAP + 1);
    if (length < 0 || Send(request, length) != length) {
        Close();
        return false;
    }
    return true;
}

int32_t zySocket::ReadWebSocketResponse(bool engineHandshake)
{
    uint8_t* buffer = receiveBuffer;
    int32_t end = 0;
    while (end == 0 && fd >= 0) {
        int32_t got = wsResponseHeld;
        // The scan refuses a block that reaches the cap, so at least 2 bytes of room remain here
        // and a result of 0 means that the peer closed.
        int32_t n = Recv(buffer + got, WEBSOCKET_RESPONSE_CAP + 1 - got, MSG_DONTWAIT);
        // Nothing more is waiting: the part read so far stays in the buffer, counted by
        // wsResponseHeld, and the next call goes on behind it.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        if (n <= 0) {
            end = -1;
            break;
        }
        wsResponseHeld += int32_t(n);
        end = WebSocket_ResponseEnd(buffer, wsResponseHeld);
    }
    if (end <= 0) {
        Close();
        return -1;
    }
    int32_t got = wsResponseHeld;
    wsResponseHeld = 0;
    // Set before the trailing frames are decoded, because a Close among them is answered only
    // while the socket is open.
    wsOpen = true;
    if (got <= end)
        return 1;
    // Frames the server sent right behind its answer belong to the stream; with the engine handshake the
    // first message is its greeting, answered at once. The frames are copied out before the receive buffer
    // takes the captured message.
    wsCaptureNext = engineHandshake;
    // -1 stands for no captured message, which the check after decoding tells apart from a length.
    wsCaptured = -1;
    bool keep = DecodeWebSocket(buffer + end, got - end, server);
    // Cleared even when no whole message came, so a later one is not captured by mistake.
    wsCaptureNext = false;
    if (!keep) {
        Close();
        return -1;
    }
    // 2 is returned only when the captured greeting passes CheckGreeting; otherwise the upgrade
    // alone is reported as 1.
    if (wsCaptured >= 0 && CheckGreeting(0, receiveBuffer, wsCaptured))
        return 2;
    return 1;
}

int32_t WebSocket_Upgrade(zySocket* socket, const char* host, int32_t limitMs, bool engineHandshake)
{
    // A failed request has already closed the socket.
    if (!socket->SendWebSocketRequest(host))
        return -1;
    int64_t start = Timing_Time();
    for (;;) {
        pollfd watch = {socket->fd, POLLIN, 0};
        if (poll(&watch, 1, 1) == 1) {
            int32_t result = socket->ReadWebSocketResponse(engineHandshake);
            if (result != 0)
                return result;
            continue;
        }
        // Servers of this process are served between the 1 ms waits, so that an upgrade to one of
        // them can be answered while this loop holds the thread.
        Network_ProcessServers();
        // The elapsed time is compared with the limit times 1000, so 5000 ms becomes 5000000; the
        // product is made in 64 bits.
        if (Timing_Time() - start > int64_t(limitMs) * 1000) {
            socket->Close();
            return -1;
        }
    }
}
