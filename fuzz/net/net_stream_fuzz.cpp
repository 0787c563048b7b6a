// Fuzz target over stream bytes arriving at a socket without a descriptor, split where the input says:
// message splitting and holding, the server's handling of a client owing the handshake answer or
// connected (a debugger client or not), and the delivery of data.
//
// Input: byte 0 picks the receiver (mode), byte 1 the number of split points n (0-7), the next n bytes
// their places; the rest are the bytes. Mode 3 reads the rest as payloads (a length byte, then its
// bytes), frames them, and checks they arrive as the same payloads however they are split.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/async_post.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "net/net_setup.h"
#include "net/net_signatures.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"

namespace {

// The payloads of the data maps posted so far: their buffers, in the order they were made.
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

// Feeds the pieces; checks what is held never passes the cap plus one read.
void Feed(zySocket& socket, zyServer* server, const uint8_t* bytes, size_t size, const std::vector<size_t>& splits)
{
    size_t from = 0;
    std::vector<size_t> ends = splits;
    ends.push_back(size);
    for (size_t at : ends) {
        if (socket.dropRequested)
            break;
        if (!socket.Consume(bytes + from, int64_t(at - from), server))
            break;
        if (socket.partialHeld > NET_MESSAGE_CAP + 12 + int64_t(at - from))
            abort();
        from = at;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int mode = data[0] % 4;
    size_t splitCount = data[1] % 8;
    if (size < 2 + splitCount)
        return 0;
    const uint8_t* bytes = data + 2 + splitCount;
    size_t length = size - 2 - splitCount;
    std::vector<size_t> splits;
    for (size_t i = 0; i < splitCount; i++)
        splits.push_back(length ? data[2 + i] * length / 256 : 0);
    std::sort(splits.begin(), splits.end());

    if (mode == 0) {
        zySocket socket(0);
        Feed(socket, nullptr, bytes, length, splits);
        socket.PostData(int32_t(length), bytes);
    } else if (mode == 1 || mode == 2) {
        zyServer server(false);
        zySocket client(-1, 0, true);
        client.server = &server;
        client.state = mode;
        client.debuggerLink = (length & 1) != 0;
        Feed(client, &server, bytes, length, splits);
    } else {
        std::string framed;
        std::vector<std::string> expected;
        for (size_t i = 0; i < length;) {
            size_t payloadSize = std::min<size_t>(bytes[i], length - i - 1);
            std::string payload(reinterpret_cast<const char*>(bytes + i + 1), payloadSize);
            uint8_t header[12];
            Net_WriteWord(header, NET_FRAME_MAGIC);
            Net_WriteWord(header + 4, NET_FRAME_HEADER_SIZE);
            Net_WriteWord(header + 8, uint32_t(payloadSize));
            framed.append(reinterpret_cast<char*>(header), 12);
            framed += payload;
            expected.push_back(payload);
            i += 1 + payloadSize;
        }
        std::vector<size_t> framedSplits;
        for (size_t at : splits)
            framedSplits.push_back(at * framed.size() / (length ? length : 1));
        zySocket socket(0);
        Feed(socket, nullptr, reinterpret_cast<const uint8_t*>(framed.data()), framed.size(), framedSplits);
        if (socket.partialHeld != 0 || Delivered() != expected)
            abort();
    }
    Forget();
    return 0;
}
