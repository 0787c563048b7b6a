// The debugger's server run by the "Debugger Thread" while the main thread's handlers use script sockets.
#include <mutex>

#include "net/net_signatures.h"
#include "net/socket_mutex.h"
#include "net_fixture.h"
#include "script/debug/debug_packets.h"

namespace {
// Runs a debugger server on its own thread and checks that it keeps working beside script sockets
// on the main thread. A test client completes the handshake and sends framed packets, which the
// debugger thread passes to a recorder that stores them in m_packets. The test reads them back
// under m_lock, and looks at the server's own fields under the socket mutex. DebugPacket builds
// the frames: three header words, then filler.
std::string DebugPacket(uint32_t size, char fill)
{
    // Never shorter than the three header words, so a claimed size of 0 still makes a full 12-byte
    // header. From 12 upwards the size word equals the whole length, header included.
    std::string bytes(size < 12 ? 12 : size, fill);
    auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
    Net_WriteWord(raw, NET_DEBUG_MAGIC);
    Net_WriteWord(raw + 4, NET_DEBUG_HEADER_WORD);
    Net_WriteWord(raw + 8, size);
    return bytes;
}
} // namespace

class DebuggerThread : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        m_debugger = new zyServer(false);
        ASSERT_EQ(m_debugger->Init(0, 0, 1, true), 0);
        // The recorder runs on the debugger thread, hence the lock. It is set before the thread
        // starts, so no packet can be missed.
        Debug_SetPacketRecorder([this](const uint8_t* bytes, int32_t size) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_packets.emplace_back(reinterpret_cast<const char*>(bytes), size_t(size));
        });
        Debug_StartThread(m_debugger);
    }
    void TearDown() override
    {
        // The thread must stop first, since it uses both the recorder, which points into this
        // fixture, and the server deleted below.
        Debug_StopThread();
        Debug_SetPacketRecorder(nullptr);
        delete m_debugger;
        NetFixture::TearDown();
    }
    // Returns a copy, so the caller can compare it without the lock while more packets arrive.
    std::vector<std::string> Packets()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_packets;
    }
    bool WaitPackets(size_t count)
    {
        return Pump([&] { return Packets().size() >= count; });
    }
    // A client through the handshake, the debugger thread answering.
    void ConnectClient(NetPeer& client)
    {
        ASSERT_TRUE(client.Connect(m_debugger->ownSocket->port));
        ASSERT_EQ(client.Read(18, 5000), std::string(NET_GREETING, 18));
        ASSERT_TRUE(client.Send(NetPeer_Answer()));
        ASSERT_EQ(client.Read(12, 5000), NetPeer_Acknowledgement());
    }

    zyServer* m_debugger = nullptr;
    std::mutex m_lock;
    std::vector<std::string> m_packets;
};

TEST_F(DebuggerThread, PacketsReachTheDebugLinkWhileScriptSocketsWork)
{
    NetPeer client;
    ConnectClient(client);
    {
        // The debugger thread works on the same sockets, so its client is examined under the
        // mutex.
        SocketMutexGuard hold;
        for (const SocketSlot& slot : g_SocketSlots)
            EXPECT_FALSE(slot.inUse);
        ASSERT_NE(m_debugger->clients[1], nullptr);
        // The debugger's client takes no script slot, and so cannot use up or be mistaken for a
        // script's socket.
        EXPECT_EQ(m_debugger->clients[1]->slotId, -1);
        ASSERT_NE(m_debugger->clients[1]->debuggerBuffer, nullptr);
        EXPECT_EQ(m_debugger->clients[1]->debuggerBuffer->m_size, DEBUGGER_BUFFER_SIZE);
    }

    // The main thread: a script server and socket whose handlers answer every packet with another.
    int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 4}));
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    ASSERT_EQ(Call(F_NetworkConnect, {socket, "127.0.0.1", ServerPort(server)}), 0);
    int32_t reply = NewBuffer("pong");
    s_during = [reply, socket] {
        const SeenEvent& seen = s_seen.back();
        auto type = seen.entries.find("type");
        if (seen.number == 68 && type != seen.entries.end() && type->second == "3") {
            int32_t from = std::stoi(seen.entries.at("id"));
            // Each data event is answered to its sender, so the single send below starts an
            // exchange that goes on for as long as events are performed.
            Call(F_NetworkSendPacket, {from == socket ? socket : from, reply, 4});
        }
    };
    Call(F_NetworkSendPacket, {socket, reply, 4});

    // Meanwhile the debugger client sends packets, one split inside its header.
    std::vector<std::string> sent;
    for (int i = 0; i < 20; i++) {
        // Sizes run from 16 to 206 bytes and each packet has its own letter, so a lost, merged or
        // reordered packet shows in the comparison.
        std::string packet = DebugPacket(uint32_t(16 + i * 10), char('a' + i));
        // Packets 0, 5, 10 and 15 are cut after 6 bytes, in the middle of the second header word,
        // so the receiver has to keep a partial header until the rest comes.
        if (i % 5 == 0) {
            client.Send(packet.substr(0, 6));
            Settle(2);
            client.Send(packet.substr(6));
        } else {
            client.Send(packet);
        }
        sent.push_back(packet);
        Settle(2);
    }
    ASSERT_TRUE(WaitPackets(sent.size()));
    EXPECT_EQ(Packets(), sent);
    EXPECT_GE(Maps("3").size(), 20u);
}

TEST_F(DebuggerThread, ASizeBelowSixteenClosesTheLink)
{
    NetPeer client;
    ConnectClient(client);
    ASSERT_TRUE(client.Send(DebugPacket(0, 'x')));
    EXPECT_TRUE(client.WaitClosed(5000));
    // The count is changed by the debugger thread, so it is polled under the mutex until the
    // closed client has been removed.
    bool gone = Pump([&] {
        SocketMutexGuard hold;
        return m_debugger->clientCount == 0;
    });
    EXPECT_TRUE(gone);
    EXPECT_TRUE(Packets().empty());
}
