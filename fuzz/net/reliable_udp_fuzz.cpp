// Fuzz target over datagrams from a few senders arriving at a socket with reliable UDP on.
//
// Input: a sequence of records: a flag byte (bits 0-1 the sender, bit 2 makes the check valid), a length
// byte, then that many bytes of datagram.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/digest.h"
#include "data/async_post.h"
#include "data/buffer.h"
#include "data/ds_native.h"
#include "net/net_setup.h"
#include "net/net_signatures.h"
#include "net/reliable_udp.h"
#include "net/zy_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zySocket socket(1);
    socket.reliableUdp = true;
    socket.slotId = 3;
    size_t at = 0;
    while (size - at >= 2) {
        uint8_t flags = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> datagram(data + at, data + at + length);
        at += length;
        if ((flags & 4) && datagram.size() >= 4)
            Net_WriteWord(datagram.data(), CRC32_Buffer(datagram.data() + 4, int(datagram.size() - 4)));
        snprintf(socket.ip, sizeof socket.ip, "127.0.0.%d", 1 + (flags & 3));
        socket.port = 4000 + (flags & 3);
        const uint8_t* payload = nullptr;
        int32_t delivered = ReliableUdp_Receive(&socket, datagram.data(), int32_t(datagram.size()), &payload);
        if (delivered > int32_t(datagram.size()) ||
            (delivered >= 0 && (payload < datagram.data() || payload + delivered > datagram.data() + datagram.size())))
            abort();
        if (ReliableUdp_PeerCount(3) > RELIABLE_PEERS_PER_SLOT)
            abort();
    }
    ReliableUdp_Reset();
    AsyncQueue_FreeAll();
    DS_FreeAll();
    Buffer_FreeAll();
    return 0;
}
