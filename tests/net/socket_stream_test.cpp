// Message framing over streams, raw chunks, datagrams and the network trace.
#include "net/net_signatures.h"
#include "net/socket_table.h"
#include "net/zy_socket.h"
#include "support/net_fixture.h"

// Drives the script-level network builtins over loopback connections and checks both directions:
// the bytes a NetPeer reads off the wire, and the event maps and payloads the fixture records when
// messages arrive. Tests of incoming traffic send from a peer, pump until the expected map type
// turns up, then compare the recorded maps and payloads. Type "1" maps report a connect, "2" a
// disconnect and "3" data. OpenRawPair has to run first in tests that use m_server and m_peer,
// since it creates the server, connects to its port and consumes the connect event.
class SocketStream : public NetFixture {
protected:
    // A raw server and a peer connected to it, its connect map already seen.
    void OpenRawPair()
    {
        m_server = int32_t(Call(F_NetworkCreateServerRaw, {0, 0, 4}));
        ASSERT_TRUE(m_peer.Connect(ServerPort(m_server)));
        ASSERT_TRUE(Pump([] { return HasMaps("1"); }));
    }
    int32_t m_server = -1;
    NetPeer m_peer;
};

TEST_F(SocketStream, SendPacketWritesTheHeaderThenThePayload)
{
    NetPeer listener;
    ASSERT_TRUE(listener.Listen());
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    // One thread plays both ends. The connect can finish before Accept is called because the
    // kernel completes the handshake for a listening socket by itself.
    ASSERT_EQ(Call(F_NetworkConnectRaw, {socket, "127.0.0.1", listener.Port()}), 0);
    ASSERT_TRUE(listener.Accept(2000));
    int32_t buffer = NewBuffer(Payload(100));
    // The return value counts the header too: 12 header bytes plus 100 of payload make 112.
    EXPECT_EQ(Call(F_NetworkSendPacket, {socket, buffer, 100}), 112);
    // The header is three little-endian words: the magic 0xDEADC0DE, the header's own size 12
    // (0x0C) and the payload size 100 (0x64). The explicit length 12 is needed because the text
    // contains zero bytes, at which a plain C string would end.
    std::string expected("\xDE\xC0\xAD\xDE\x0C\x00\x00\x00\x64\x00\x00\x00", 12);
    EXPECT_EQ(listener.Read(112, 2000), expected + Payload(100));
}

TEST_F(SocketStream, DebugHeaderIsTheMagicTheWord44TheValueAndZeros)
{
    NetPeer listener;
    ASSERT_TRUE(listener.Listen());
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    ASSERT_EQ(Call(F_NetworkConnectRaw, {socket, "127.0.0.1", listener.Port()}), 0);
    ASSERT_TRUE(listener.Accept(2000));
    // SendDebugHeader takes the socket object rather than a script index, so the object is fetched
    // from the slot table. The ASSERT below guards the calls that use it.
    zySocket* client = g_SocketSlots[socket].socket;
    ASSERT_NE(client, nullptr);
    struct Case {
        uint32_t value;
        const char* bytes; // of the value, little-endian
    } const cases[] = {{44, "\x2C\x00\x00\x00"}, {0x01020304, "\x04\x03\x02\x01"}, {0xFFFFFFFF, "\xFF\xFF\xFF\xFF"}};
    for (const Case& c : cases) {
        // The whole message is 44 bytes: magic, the word 44, the value, then 32 zeros (4 + 4 + 4 +
        // 32). The first case also uses 44 as its value, so the same four bytes appear twice
        // there.
        EXPECT_EQ(zySocket::SendDebugHeader(client, c.value), 44) << c.value;
        std::string expected = std::string("\xDE\xC0\x11\xBE\x2C\x00\x00\x00", 8) + std::string(c.bytes, 4) +
                               std::string(32, '\0');
        EXPECT_EQ(listener.Read(44, 2000), expected) << c.value;
    }
    zySocket unopened(0);
    EXPECT_EQ(zySocket::SendDebugHeader(&unopened, 44), -1) << "no descriptor: nothing sent";
}

TEST_F(SocketStream, FramedMessagesHoweverTheyAreSplit)
{
    OpenRawPair();
    // This frame is 112 bytes long, with the payload starting at offset 12. The cuts below are
    // offsets into it: 50 leaves 38 payload bytes in the first part, while 3 and 8 fall inside the
    // header.
    std::string frame = NetPeer_Frame(Payload(100, 3));
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        std::vector<std::string> payloads;
    };
    // Parts are what the peer writes, payloads what must come out. In "one and a half", the first
    // write holds a complete 17-byte frame and 7 bytes of the next header, so the reader must
    // deliver "first" and keep the 7 bytes until the rest comes. Bytes that don't start with the
    // magic are delivered as they are.
    const Case cases[] = {
        {"whole", {frame}, {Payload(100, 3)}},
        {"split in the payload", {frame.substr(0, 50), frame.substr(50)}, {Payload(100, 3)}},
        {"split in the magic", {frame.substr(0, 3), frame.substr(3)}, {Payload(100, 3)}},
        {"split after the header word", {frame.substr(0, 8), frame.substr(8)}, {Payload(100, 3)}},
        {"split after the header", {frame.substr(0, 12), frame.substr(12)}, {Payload(100, 3)}},
        {"three parts", {frame.substr(0, 5), frame.substr(5, 40), frame.substr(45)}, {Payload(100, 3)}},
        {"two in one write", {NetPeer_Frame("first") + NetPeer_Frame("second")}, {"first", "second"}},
        {"one and a half, then the rest",
         {NetPeer_Frame("first") + frame.substr(0, 7), frame.substr(7)},
         {"first", Payload(100, 3)}},
        {"raw chunk", {"plain bytes, no header"}, {"plain bytes, no header"}},
        {"empty framed message", {NetPeer_Frame("")}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same connection serves each case, so the records are emptied first; otherwise maps
        // from an earlier case would satisfy the wait below. s_bufferIds is left to grow, which
        // lets the check after the loop cover the buffers of the earlier cases too.
        s_seen.clear();
        s_payloads.clear();
        NetPeer_SendSplit(m_peer, c.parts, [] { Settle(2); });
        ASSERT_TRUE(Pump([&] { return HasMaps("3", c.payloads.size()); }));
        // The wait ends once the expected number of maps is there. Settling a little longer gives
        // a surplus message time to show up and fail the comparison.
        Settle(5);
        EXPECT_EQ(s_payloads, c.payloads);
        std::vector<MapEntries> maps = Maps("3");
        // The EXPECT above doesn't stop the test on a mismatch, so the loop is bounded by both
        // sizes to stay inside both vectors.
        for (size_t i = 0; i < maps.size() && i < c.payloads.size(); i++) {
            EXPECT_EQ(maps[i]["size"], std::to_string(c.payloads[i].size()));
            // The server was created first and holds slot 0, so the accepted connection has id 1.
            EXPECT_EQ(maps[i]["id"], "1");
            EXPECT_EQ(maps[i]["ip"], "127.0.0.1");
        }
    }
    // Every data map's buffer was freed after its event.
    for (int32_t id : s_bufferIds)
        EXPECT_EQ(Buffer_Get(id), nullptr) << id;
}

TEST_F(SocketStream, LengthBeyondTheCapClosesTheConnection)
{
    OpenRawPair();
    std::string header(12, '\0');
    Net_WriteWord(reinterpret_cast<uint8_t*>(header.data()), NET_FRAME_MAGIC);
    Net_WriteWord(reinterpret_cast<uint8_t*>(header.data()) + 4, 12);
    Net_WriteWord(reinterpret_cast<uint8_t*>(header.data()) + 8, uint32_t(NET_MESSAGE_CAP + 1));
    // Only three payload bytes follow the header, so the close has to come from the announced
    // length, not from having received too much data.
    ASSERT_TRUE(m_peer.Send(header + "xyz"));
    ASSERT_TRUE(Pump([] { return HasMaps("2"); }));
    EXPECT_TRUE(m_peer.WaitClosed(2000));
    EXPECT_TRUE(Maps("3").empty());
    EXPECT_EQ(g_SocketSlots[1].socket, nullptr);
}

TEST_F(SocketStream, ScriptSocketReceivesFramesAndRawChunks)
{
    NetPeer listener;
    ASSERT_TRUE(listener.Listen());
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    ASSERT_EQ(Call(F_NetworkConnectRaw, {socket, "127.0.0.1", listener.Port()}), 0);
    ASSERT_TRUE(listener.Accept(2000));
    listener.Send(NetPeer_Frame(Payload(100)));
    ASSERT_TRUE(Pump([] { return HasMaps("3"); }));
    EXPECT_EQ(Maps("3")[0]["size"], "100");
    // For a socket the script itself connected, the id is that socket's index, and the port is the
    // remote end's.
    EXPECT_EQ(Maps("3")[0]["id"], std::to_string(socket));
    EXPECT_EQ(Maps("3")[0]["port"], std::to_string(listener.Port()));
    EXPECT_EQ(s_payloads.back(), Payload(100));
    // A closed peer posts nothing for a script socket.
    listener.Close();
    Settle();
    EXPECT_EQ(Maps("3").size(), 1u);
    EXPECT_TRUE(Maps("2").empty());
}

TEST_F(SocketStream, UdpServerAndDatagramSends)
{
    int32_t server = int32_t(Call(F_NetworkCreateServer, {1, 0, 4}));
    ASSERT_GE(server, 0);
    int port = ServerPort(server);
    NetPeer peer;
    ASSERT_TRUE(peer.BindUdp());
    // An empty datagram first: it is dropped and the one behind it still arrives.
    ASSERT_TRUE(peer.SendTo(port, ""));
    ASSERT_TRUE(peer.SendTo(port, "abc"));
    ASSERT_TRUE(Pump([] { return HasMaps("3"); }));
    // The buffer id isn't known beforehand, so it is copied from the map itself. The comparison
    // still pins the other values and the exact set of keys.
    EXPECT_EQ(Maps("3")[0], (MapEntries{{"type", "3"}, {"id", std::to_string(server)}, {"buffer", Maps("3")[0]["buffer"]},
                                        {"size", "3"}, {"ip", "127.0.0.1"}, {"port", std::to_string(peer.Port())}}));
    EXPECT_EQ(s_payloads.back(), "abc");

    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {1}));
    int32_t buffer = NewBuffer("hello");
    // 17 is the 12-byte header plus "hello". The server delivers just the 5 payload bytes, while
    // the raw variant below sends 5 bytes with no header.
    EXPECT_EQ(Call(F_NetworkSendUdp, {socket, "127.0.0.1", port, buffer, 5}), 17);
    ASSERT_TRUE(Pump([] { return HasMaps("3", 2); }));
    EXPECT_EQ(s_payloads.back(), "hello");
    EXPECT_EQ(Call(F_NetworkSendUdpRaw, {socket, "127.0.0.1", peer.Port(), buffer, 5}), 5);
    EXPECT_EQ(peer.ReadDatagram(2000), "hello");
    EXPECT_EQ(Call(F_NetworkSendUdp, {socket, "127.0.0.1", peer.Port(), buffer, 5}), 17);
    EXPECT_EQ(peer.ReadDatagram(2000), NetPeer_Frame("hello"));
}

TEST_F(SocketStream, BadDatagramsAreDroppedAndDoNotStallOthers)
{
    // A bound script socket: its port is one the system just handed out.
    NetPeer probe;
    ASSERT_TRUE(probe.BindUdp());
    int port = probe.Port();
    probe.Close();
    int32_t socket = int32_t(Call(F_NetworkCreateSocketExt, {1, port}));
    ASSERT_GE(socket, 0);
    NetPeer peer;
    ASSERT_TRUE(peer.BindUdp());
    // A datagram is complete on arrival, so the missing 7 bytes can't follow later. Were the
    // remainder awaited as on a stream, the next datagram would be swallowed into this one.
    std::string shortFrame = NetPeer_Frame("0123456789").substr(0, 15);  // promises 10, carries 3
    ASSERT_TRUE(peer.SendTo(port, ""));
    ASSERT_TRUE(peer.SendTo(port, shortFrame));
    ASSERT_TRUE(peer.SendTo(port, NetPeer_Frame("kept")));
    ASSERT_TRUE(Pump([] { return HasMaps("3"); }));
    Settle();
    ASSERT_EQ(Maps("3").size(), 1u);
    EXPECT_EQ(Maps("3")[0]["id"], std::to_string(socket));
    EXPECT_EQ(s_payloads.back(), "kept");
}

TEST_F(SocketStream, NetworkDebugTracesReceivedMessages)
{
    OpenRawPair();
    g_LaunchOptions.networkDebug = true;
    testing::internal::CaptureStdout();
    m_peer.Send("ABCDEFGHIJKLMNOPQR.,");
    // The result is kept and asserted only after the capture has ended, because a failing ASSERT
    // here would leave the test with stdout still captured.
    bool arrived = Pump([] { return HasMaps("3"); });
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived);
    // Twenty bytes make one full row of 16 and a second row of 4 at offset 0x10. The comma keeps
    // its code 2c in the hex column but shows as a dot in the text column.
    EXPECT_NE(printed.find("RCV : 00000000 ::  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50\t A B C D E F G H I J K "
                           "L M N O P\n00000010 ::  51 52 2e 2c\t Q R . .\n"),
              std::string::npos)
        << printed;
}
