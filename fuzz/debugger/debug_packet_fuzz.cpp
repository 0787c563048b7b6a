// Fuzz target over debugger requests handled with no socket: byte 0 picks the command, the rest is its
// payload behind a well-formed header; the same bytes also go through the stream framing of a logged-in
// debugger client, split where byte 1 says.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/buffer.h"
#include "net/net_signatures.h"
#include "net/socket_table.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"
#include "debugger/debug_link.h"
#include "debugger/debug_packets.h"
#include "debugger/debug_state.h"
#include "vm/vm_breakpoints.h"

namespace {

std::string Request(uint32_t command, const uint8_t* payload, size_t size)
{
    std::string bytes(16, '\0');
    auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
    Net_WriteWord(raw, NET_DEBUG_MAGIC);
    Net_WriteWord(raw + 4, NET_DEBUG_HEADER_WORD);
    Net_WriteWord(raw + 8, uint32_t(16 + size));
    Net_WriteWord(raw + 12, command);
    bytes.append(reinterpret_cast<const char*>(payload), size);
    return bytes;
}

void Reset()
{
    DebugMessages_Clear();
    VM_Breakpoints_Reset();
    g_VMBreakpointRearmSuppressed = false;
    g_DebugLink.paused = false;
    g_DebugLink.quitRequested = false;
    g_DebugLink.restartPending = false;
    g_DebugLink.stepMode = -1;
    g_DebugLink.pauseRequest = false;
    DebugLink_UpdateStepChecks();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static IBuffer* reply = Buffer_Make(DEBUGGER_BUFFER_SIZE, BUFFER_GROW, 1);
    uint32_t command = data[0] % 24;
    std::string request = Request(command, data + 2, size - 2);
    reply->m_position = 0;
    ProcessDebugPacket(nullptr, reply, reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size()));
    // The raw bytes as a packet of their own, whatever their header says.
    reply->m_position = 0;
    ProcessDebugPacket(nullptr, reply, data, int32_t(size));

    // Through the framing of a logged-in debugger client; whole packets reach the same entry.
    zySocket client(-1, 0, true);
    client.debuggerLink = true;
    client.state = 2;
    client.debuggerBuffer = Buffer_Make(1024, BUFFER_GROW, 1);
    zyServer* server = new zyServer(false);
    size_t split = size > 0 ? data[1] % (request.size() + 1) : 0;
    {
        SocketMutexGuard hold;
        const auto* bytes = reinterpret_cast<const uint8_t*>(request.data());
        if (client.Consume(bytes, int64_t(split), server))
            client.Consume(bytes + split, int64_t(request.size() - split), server);
    }
    delete server;
    Reset();
    return 0;
}
