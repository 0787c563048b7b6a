// The debugger's server run by the "Debugger Thread" while the main thread's handlers use script sockets.
#include <mutex>

#include "net/net_signatures.h"
#include "net/socket_table.h"
#include "support/net_fixture.h"
#include "debugger/debug_link.h"
#include "debugger/debug_packets.h"
#include "debugger/debugger_setup.h"

namespace {
// A no-op request (command 15) of the given size; bytes past its command are not read.
std::string DebugPacket(uint32_t size, char fill)
{
    // Never shorter than the 16-byte header, while the size word below keeps the number asked for.
    // A size of 0 gives 16 bytes that claim to be 0 long, which the last case relies on.
    std::string bytes(size < 16 ? 16 : size, fill);
    auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
    Net_WriteWord(raw, NET_DEBUG_MAGIC);
    Net_WriteWord(raw + 4, NET_DEBUG_HEADER_WORD);
    Net_WriteWord(raw + 8, size);
    Net_WriteWord(raw + 12, 15);
    return bytes;
}

// The answer expected for command 15, always 16 bytes: the magic, the reply's length, the command
// again and a word with all bits set.
std::string NoOpReply()
{
    std::string bytes(16, '\0');
    auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
    Net_WriteWord(raw, NET_DEBUG_MAGIC);
    Net_WriteWord(raw + 4, 16);
    Net_WriteWord(raw + 8, 15);
    Net_WriteWord(raw + 12, 0xFFFFFFFFu);
    return bytes;
}
} // namespace

// The fixture owns the DbgServer through m_link; m_debugger only points at the server inside it
// and is not freed separately. The debugger thread is running from the end of SetUp, so the cases
// take the socket mutex to look at the server's clients.
class DebuggerThread : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        Debug_SetPort(0);
        m_link = new DbgServer(true);
        ASSERT_TRUE(m_link->Start());
        m_debugger = m_link->server;
        Debug_StartThread();
    }
    void TearDown() override
    {
        // The thread has to end before the server it works on is deleted.
        Debug_StopThread();
        delete m_link;
        // The port setting outlives the case, so the 0 from SetUp is replaced by the default.
        Debug_SetPort(DEBUG_DEFAULT_PORT);
        NetFixture::TearDown();
    }
    // A client through the handshake, the debugger thread answering.
    void ConnectClient(NetPeer& client)
    {
        ASSERT_TRUE(client.Connect(m_debugger->ownSocket->port));
        // Strict order: the 18-byte greeting, the client's answer, then 12 bytes of
        // acknowledgement. Only after that do the cases send requests.
        ASSERT_EQ(client.Read(18, 5000), std::string(NET_GREETING, 18));
        ASSERT_TRUE(client.Send(NetPeer_Answer()));
        ASSERT_EQ(client.Read(12, 5000), NetPeer_Acknowledgement());
    }

    DbgServer* m_link = nullptr;
    zyServer* m_debugger = nullptr;
};

TEST_F(DebuggerThread, PacketsReachTheDebugLinkWhileScriptSocketsWork)
{
    NetPeer client;
    ConnectClient(client);
    {
        SocketMutexGuard hold;
        for (const SocketSlot& slot : g_SocketSlots)
            EXPECT_FALSE(slot.inUse);
        ASSERT_NE(m_debugger->clients[1], nullptr);
        // The debugger's client takes none of the script socket slots, so it has no slot id and
        // the loop above finds every slot free.
        EXPECT_EQ(m_debugger->clients[1]->slotId, -1);
        ASSERT_NE(m_debugger->clients[1]->debuggerBuffer, nullptr);
        EXPECT_EQ(m_debugger->clients[1]->debuggerBuffer->m_size, DEBUGGER_BUFFER_SIZE);
    }

    // The main thread: a script server and socket whose handlers answer every packet with another.
    int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 4}));
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    ASSERT_EQ(Call(F_NetworkConnect, {socket, "127.0.0.1", ServerPort(server)}), 0);
    int32_t reply = NewBuffer("pong");
    // Runs during an event: each one numbered 68 with type "3" sends the same buffer back to the
    // socket it came from, so a single packet keeps both ends busy.
    s_during = [reply, socket] {
        const SeenEvent& seen = s_seen.back();
        auto type = seen.entries.find("type");
        if (seen.number == 68 && type != seen.entries.end() && type->second == "3") {
            int32_t from = std::stoi(seen.entries.at("id"));
            Call(F_NetworkSendPacket, {from == socket ? socket : from, reply, 4});
        }
    };
    Call(F_NetworkSendPacket, {socket, reply, 4});

    // Meanwhile the debugger client sends requests, one in five split inside its header; the thread
    // answers each.
    std::vector<std::string> sent;
    for (int i = 0; i < 20; i++) {
        std::string packet = DebugPacket(uint32_t(16 + i * 10), char('a' + i));
        // Packets 0, 5, 10 and 15 are cut after 6 bytes, in the middle of the second header word;
        // the pause lets the first piece arrive alone.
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
    // Requests grow from 16 to 206 bytes but each reply is 16, so 20 requests give 320 bytes.
    std::string replies = client.Read(16 * sent.size(), 5000);
    std::string expected;
    for (size_t i = 0; i < sent.size(); i++)
        expected += NoOpReply();
    EXPECT_EQ(replies, expected);
    // The script sockets must have progressed too, with at least 20 packet events seen by the main
    // thread.
    Pump([&] { return Maps("3").size() >= 20u; });
    EXPECT_GE(Maps("3").size(), 20u);
}

TEST_F(DebuggerThread, ASizeBelowSixteenClosesTheLink)
{
    NetPeer client;
    ConnectClient(client);
    ASSERT_TRUE(client.Send(DebugPacket(0, 'x')));
    EXPECT_TRUE(client.WaitClosed(5000));
    // The client can see the close before the thread has updated its count, so the count is
    // polled, under the mutex each time.
    bool gone = Pump([&] {
        SocketMutexGuard hold;
        return m_debugger->clientCount == 0;
    });
    EXPECT_TRUE(gone);
    EXPECT_FALSE(Debug_IsConnected());
}
