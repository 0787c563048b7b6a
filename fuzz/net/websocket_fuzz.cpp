// Fuzz target over WebSocket frames arriving at a kind-6 socket without a descriptor, split where the
// input says, and over upgrade answers. The messages that come out, and the pongs sent back (caught on the
// other end of a socket pair), must not depend on the splits.
//
// Input: byte 0 picks the mode (even: frames, odd: an answer), byte 1 the number of split points n (0-7),
// the next n bytes their places; the rest are the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

#include "data/async_post.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "net/net_setup.h"
#include "net/websocket_transport.h"
#include "net/zy_socket.h"

namespace {

std::vector<std::string> Delivered()
{
    std::vector<std::string> payloads;
    for (int32_t id = 0; id < Buffer_GetTableSize(); id++)
        if (IBuffer* buffer = Buffer_Get(id))
            payloads.emplace_back(reinterpret_cast<char*>(buffer->m_data), size_t(buffer->m_size));
    return payloads;
}

void Forget()
{
    AsyncQueue_FreeAll();
    DS_FreeAll();
    Buffer_FreeAll();
}

// The pong frames the peer's end received, unmasked to their payloads.
void TakePongs(const std::string& raw, std::vector<std::string>* pongs)
{
    size_t at = 0;
    while (raw.size() - at >= 6) {
        const uint8_t* frame = reinterpret_cast<const uint8_t*>(raw.data()) + at;
        // Every frame the client sends is a final, masked pong here.
        if (frame[0] != 0x8A || !(frame[1] & 0x80))
            abort();
        uint64_t length = frame[1] & 0x7F;
        size_t header = length == 126 ? 8 : length == 127 ? 14 : 6;
        if (raw.size() - at < header)
            abort();
        if (length == 126)
            length = uint64_t(frame[2]) << 8 | frame[3];
        else if (length == 127) {
            length = 0;
            for (size_t i = 0; i < 8; i++)
                length = length << 8 | frame[2 + i];
        }
        if (length > raw.size() - at - header)
            abort();
        const uint8_t* key = frame + header - 4;
        std::string payload(size_t(length), '\0');
        for (size_t i = 0; i < length; i++)
            payload[i] = char(frame[header + i] ^ key[i & 3]);
        pongs->push_back(payload);
        at += header + size_t(length);
    }
    if (at != raw.size())
        abort();
}

// The messages the bytes give when fed in the pieces the splits make, and the pongs answered; closed tells
// whether decoding gave up.
std::vector<std::string> Decode(const uint8_t* bytes, size_t size, const std::vector<size_t>& splits, bool* closed,
                                std::vector<std::string>* pongs)
{
    zySocket socket(6);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        abort();
    socket.fd = pair[0];
    // The peer's end is read on a thread of its own until the socket's end is shut: a piece may hold more
    // pings than the pair's buffer has room for pongs, and a pong must never wait on the reader.
    std::string raw;
    std::thread reader([&raw, peer = pair[1]] {
        char chunk[4096];
        for (ssize_t n; (n = read(peer, chunk, sizeof chunk)) > 0;)
            raw.append(chunk, size_t(n));
    });
    std::vector<size_t> ends = splits;
    ends.push_back(size);
    size_t from = 0;
    *closed = false;
    for (size_t at : ends) {
        // Input is copied: decoding unmasks in place.
        std::vector<uint8_t> piece(bytes + from, bytes + at);
        if (!socket.DecodeWebSocket(piece.data(), int64_t(piece.size()), nullptr)) {
            *closed = true;
            break;
        }
        if (socket.wsFramesHeld > WEBSOCKET_MESSAGE_CAP + 14 || socket.wsPayloadHeld > WEBSOCKET_MESSAGE_CAP)
            abort();
        from = at;
    }
    shutdown(pair[0], SHUT_WR);
    reader.join();
    close(pair[1]);
    TakePongs(raw, pongs);
    std::vector<std::string> messages = Delivered();
    Forget();
    return messages;
}

// True when the bytes walk as frames of opcodes 0, 1, 2, 9 and 10 only (the last may be incomplete).
bool OnlyPlainFrames(const uint8_t* bytes, size_t size)
{
    size_t at = 0;
    while (size - at >= 2) {
        int opcode = bytes[at] & 0x0F;
        if (opcode > 2 && opcode != 9 && opcode != 10)
            return false;
        uint64_t length = bytes[at + 1] & 0x7F;
        size_t header = length == 126 ? 4 : length == 127 ? 10 : 2;
        header += (bytes[at + 1] & 0x80) ? 4 : 0;
        if (size - at < header)
            return true;
        if (length == 126)
            length = uint64_t(bytes[at + 2]) << 8 | bytes[at + 3];
        else if (length == 127) {
            length = 0;
            for (size_t i = 0; i < 8; i++)
                length = length << 8 | bytes[at + 2 + i];
        }
        if (length > size - at - header)
            return true;
        at += header + size_t(length);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t splitCount = data[1] % 8;
    if (size < 2 + splitCount)
        return 0;
    const uint8_t* bytes = data + 2 + splitCount;
    size_t length = size - 2 - splitCount;
    if (data[0] & 1) {
        int32_t end = WebSocket_ResponseEnd(bytes, int32_t(std::min<size_t>(length, 70000)));
        if (end > int32_t(length))
            abort();
        return 0;
    }
    std::vector<size_t> splits;
    for (size_t i = 0; i < splitCount; i++)
        splits.push_back(length ? data[2 + i] * length / 256 : 0);
    std::sort(splits.begin(), splits.end());
    bool wholeClosed = false;
    bool splitClosed = false;
    std::vector<std::string> wholePongs;
    std::vector<std::string> splitPongs;
    std::vector<std::string> whole = Decode(bytes, length, {}, &wholeClosed, &wholePongs);
    std::vector<std::string> pieces = Decode(bytes, length, splits, &splitClosed, &splitPongs);
    // A close frame or an unknown opcode drops the rest of its read, so splits may change what follows;
    // when every frame is data, ping or pong, the same messages come out however the bytes are split.
    if (!wholeClosed && !splitClosed && OnlyPlainFrames(bytes, length) && (whole != pieces || wholePongs != splitPongs))
        abort();
    return 0;
}
