// Servers with and without the connection handshake, and the connecting side of the handshake.
#include <netinet/in.h>
#include <sys/socket.h>

#include "support/net_fixture.h"

using SocketServer = NetFixture;

namespace {
// Builds the complete map expected for a connect (type 1) or a disconnect (type 2). Tests compare
// whole maps, so a missing or additional key fails as well as a wrong value.
MapEntries ConnectMap(int type, int server, int client, int port, int otherPort)
{
    return MapEntries{{"type", std::to_string(type)},   {"id", std::to_string(server)},
                      {"socket", std::to_string(client)}, {"port", std::to_string(port)},
                      {"other_port", std::to_string(otherPort)}, {"ip", "127.0.0.1"}};
}

// Asks the system which port the slot's socket is bound to, as sockets made without a fixed port
// get one assigned. The slot must hold a live socket, because its pointer is followed unchecked.
int LocalPortOf(int32_t slot)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    getsockname(g_SocketSlots[slot].socket->fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}
} // namespace

TEST_F(SocketServer, HandshakeConnectInTheSameProcess)
{
    // Port 0 lets the system choose a free port, so the tests read the real one back through
    // ServerPort. The last argument is the number of clients the server accepts.
    int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 4}));
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    EXPECT_EQ(Call(F_NetworkConnect, {socket, "127.0.0.1", ServerPort(server)}), 0);
    ASSERT_TRUE(Pump([] { return HasMaps("1"); }));
    // Slots are handed out in order here: the server has 0, the connecting socket 1, and the
    // accepted client 2.
    int32_t client = 2;  // the accepted client's slot
    // In the map, port is the server's own port and other_port is the connecting socket's local
    // one.
    EXPECT_EQ(Maps("1")[0], ConnectMap(1, server, client, ServerPort(server), LocalPortOf(socket)));
    EXPECT_TRUE(g_SocketSlots[client].acceptedClient);

    // A framed packet each way after the handshake.
    int32_t buffer = NewBuffer("ping");
    // Four payload bytes plus 12 of framing make 16.
    EXPECT_EQ(Call(F_NetworkSendPacket, {socket, buffer, 4}), 16);
    ASSERT_TRUE(Pump([] { return HasMaps("3"); }));
    EXPECT_EQ(Maps("3")[0]["id"], std::to_string(client));
    EXPECT_EQ(s_payloads.back(), "ping");
    // Sending on the accepted client's slot goes back to the connecting socket. Each data map
    // carries the id of the slot that received, so the second one names socket and not client.
    EXPECT_EQ(Call(F_NetworkSendPacket, {client, buffer, 4}), 16);
    ASSERT_TRUE(Pump([] { return HasMaps("3", 2); }));
    EXPECT_EQ(Maps("3")[1]["id"], std::to_string(socket));
}

TEST_F(SocketServer, ConnectAsyncPostsOneResult)
{
    struct Case {
        const char* name;
        bool asyncMode;
    };
    // The same expectations run in both modes: however the connect is carried out, its outcome
    // arrives as a single type 4 map.
    for (const Case& c : {Case{"blocking", false}, Case{"across passes", true}}) {
        SCOPED_TRACE(c.name);
        // Without this, the first round's maps would satisfy the second round's wait and upset its
        // count.
        s_seen.clear();
        Call(F_NetworkSetConfig, {1, c.asyncMode ? 1 : 0});
        int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 4}));
        int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
        // The call answers with the socket's id, not with success; the outcome is in the map's
        // succeeded entry.
        EXPECT_EQ(Call(F_NetworkConnectAsync, {socket, "127.0.0.1", ServerPort(server)}), socket);
        ASSERT_TRUE(Pump([] { return HasMaps("4") && HasMaps("1"); }));
        // Further passes give a duplicate result time to show up before the count is checked.
        Settle();
        ASSERT_EQ(Maps("4").size(), 1u);
        EXPECT_EQ(Maps("4")[0]["succeeded"], "1");
        EXPECT_EQ(Maps("4")[0]["port"], std::to_string(ServerPort(server)));
        Call(F_NetworkDestroy, {socket});
        Call(F_NetworkDestroy, {server});
    }
}

TEST_F(SocketServer, HandshakeAgainstASilentServerFailsStepOne)
{
    // The peer listens but sends no greeting. The system completes the TCP connection from the
    // listen backlog, so the failure comes from the handshake and not from the connect.
    NetPeer silent;
    ASSERT_TRUE(silent.Listen());
    Call(F_NetworkSetConfig, {0, 200});
    // Both limits are lowered to 200 ms so the blocking and the pass-driven attempt each give up
    // quickly.
    g_NetworkConfig.handshakeLimitMs = 200;
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    testing::internal::CaptureStdout();
    // A blocking connect reports the failure as -1; the asynchronous one below still returns its
    // id and reports succeeded as 0.
    EXPECT_EQ(Call(F_NetworkConnect, {socket, "127.0.0.1", silent.Port()}), -1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Socket(0): Synchronous read timed out.\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Socket(0): synchronous handshake step 1 failed.\n"), std::string::npos) << printed;

    Call(F_NetworkSetConfig, {1, 1});
    int32_t second = int32_t(Call(F_NetworkCreateSocket, {0}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Call(F_NetworkConnectAsync, {second, "127.0.0.1", silent.Port()}), second);
    // The outcome is kept and asserted only after the capture has ended, as a failing ASSERT
    // returns at once and would leave stdout captured.
    bool done = Pump([] { return HasMaps("4"); });
    printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done);
    Settle();
    ASSERT_EQ(Maps("4").size(), 1u);
    EXPECT_EQ(Maps("4")[0]["succeeded"], "0");
    // This line names Socket(1) because the failed first socket still holds slot 0.
    EXPECT_NE(printed.find("Socket(1): Handshake step 1 timed out (start="), std::string::npos) << printed;
}

TEST_F(SocketServer, RawServerConnectAndDisconnect)
{
    int32_t server = int32_t(Call(F_NetworkCreateServerRaw, {0, 0, 4}));
    NetPeer peer;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(peer.Connect(ServerPort(server)));
    // A raw server exchanges no greeting, so the bare TCP connection is enough for the connect
    // map.
    ASSERT_TRUE(Pump([] { return HasMaps("1"); }));
    EXPECT_EQ(Maps("1")[0], ConnectMap(1, server, 1, ServerPort(server), peer.LocalPort()));
    // Read before Close, while the socket still has a port to report; the disconnect map must name
    // this same port.
    int otherPort = peer.LocalPort();
    peer.Close();
    ASSERT_TRUE(Pump([] { return HasMaps("2"); }));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Maps("2")[0], ConnectMap(2, server, 1, ServerPort(server), otherPort));
    EXPECT_NE(printed.find("Client(1) Connected: 127.0.0.1\n"), std::string::npos);
    EXPECT_NE(printed.find("Client(1) Disconnected: 127.0.0.1\n"), std::string::npos);
    EXPECT_FALSE(g_SocketSlots[1].inUse);
}

TEST_F(SocketServer, FullServerRefusesTheSecondPeer)
{
    int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 1}));
    NetPeer first;
    ASSERT_TRUE(first.Connect(ServerPort(server)));
    // The greeting has 17 characters, and the explicit length of 18 takes in the terminating zero
    // that is sent with it.
    EXPECT_EQ(PumpRead(first, 18), std::string("QM:Kestra-Connect", 18));
    ASSERT_TRUE(first.Send(NetPeer_Answer()));
    // The order is greeting, answer, 12-byte acknowledgement; the connect map is awaited after
    // that.
    EXPECT_EQ(PumpRead(first, 12), NetPeer_Acknowledgement());
    ASSERT_TRUE(Pump([] { return HasMaps("1"); }));

    NetPeer second;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(second.Connect(ServerPort(server)));
    std::string refusal = PumpRead(second, 6);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refusal, "QM:BYE");
    // Nothing follows the refusal: no terminator, then the close.
    EXPECT_EQ(second.Read(1, 2000), "");
    EXPECT_NE(printed.find("Client Refused: 127.0.0.1\n"), std::string::npos);

    // The refusal must not disturb the client already connected: its packet still arrives, and the
    // refused peer adds no connect map.
    ASSERT_TRUE(first.Send(NetPeer_Frame("still here")));
    ASSERT_TRUE(Pump([] { return HasMaps("3"); }));
    EXPECT_EQ(s_payloads.back(), "still here");
    EXPECT_EQ(Maps("1").size(), 1u);
}

TEST_F(SocketServer, ClientsThatNeverConnectLeaveNoMap)
{
    int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 4}));
    struct Case {
        const char* name;
        std::string answer;  // empty: leave without answering
        const char* printed;
    };
    for (const Case& c : {Case{"wrong answer", "sixteen bytes!!!", "ERROR: login failed\n"},
                          Case{"left before answering", "", "Client(1) Disconnected: 127.0.0.1\n"}}) {
        SCOPED_TRACE(c.name);
        NetPeer peer;
        ASSERT_TRUE(peer.Connect(ServerPort(server)));
        EXPECT_EQ(PumpRead(peer, 18).size(), 18u);
        // The slot is taken before the handshake is finished. The assertion also keeps the wait
        // below from succeeding at once on a slot that was never used.
        ASSERT_TRUE(g_SocketSlots[1].inUse);
        testing::internal::CaptureStdout();
        if (c.answer.empty())
            peer.Close();
        else
            peer.Send(c.answer);
        bool freed = Pump([] { return !g_SocketSlots[1].inUse; });
        std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(freed);
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        if (!c.answer.empty()) {
            // After a wrong answer the server has to close the connection; in the other case the
            // peer has closed its own end already.
            EXPECT_TRUE(peer.WaitClosed(2000));
        }
        Settle();
        EXPECT_TRUE(Maps("1").empty());
        EXPECT_TRUE(Maps("2").empty());
        // A failed handshake must give its place back, or such peers would use up the server's
        // four places. The second round also relies on slot 1 being free again.
        EXPECT_EQ(g_SocketSlots[server].server->clientCount, 0);
    }
}

TEST_F(SocketServer, DestroyingAServerFreesItsClientsSilently)
{
    int32_t server = int32_t(Call(F_NetworkCreateServerRaw, {0, 0, 4}));
    NetPeer a, b;
    ASSERT_TRUE(a.Connect(ServerPort(server)));
    ASSERT_TRUE(b.Connect(ServerPort(server)));
    ASSERT_TRUE(Pump([] { return HasMaps("1", 2); }));
    EXPECT_TRUE(g_SocketSlots[1].inUse && g_SocketSlots[2].inUse);
    // A socket that does not belong to the server takes the next slot, 3, and has to outlive the
    // server's destruction.
    int32_t script = int32_t(Call(F_NetworkCreateSocket, {0}));
    EXPECT_EQ(script, 3);
    Call(F_NetworkDestroy, {server});
    EXPECT_FALSE(g_SocketSlots[0].inUse || g_SocketSlots[1].inUse || g_SocketSlots[2].inUse);
    EXPECT_TRUE(g_SocketSlots[3].inUse);
    // The peers see their connections close, although the script is sent no disconnect maps.
    EXPECT_TRUE(a.WaitClosed(2000));
    EXPECT_TRUE(b.WaitClosed(2000));
    Settle();
    EXPECT_TRUE(Maps("2").empty());
}

TEST_F(SocketServer, ConnectToAFullServerFailsOnTheRefusal)
{
    int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 1}));
    NetPeer first;
    ASSERT_TRUE(first.Connect(ServerPort(server)));
    // This peer has read the greeting but not answered it, and it already fills the only place.
    EXPECT_EQ(PumpRead(first, 18).size(), 18u);
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    testing::internal::CaptureStdout();
    // The connecting side waits for the 18-byte greeting, gets the 6 bytes of QM:BYE, and fails.
    EXPECT_EQ(Call(F_NetworkConnect, {socket, "127.0.0.1", ServerPort(server)}), -1);
    std::string printed = testing::internal::GetCapturedStdout();
    // Only the six bytes received are printed: the refusal has no terminator.
    EXPECT_NE(printed.find("Process Handshake failed size 6 expected 18 returned QM:BYE\n"), std::string::npos)
        << printed;
    // Server and connecting socket share one process, so the capture holds the lines of both
    // sides.
    EXPECT_NE(printed.find("Client Refused: 127.0.0.1\n"), std::string::npos) << printed;
}

// A port already taken refuses the bind of a second server and of a UDP socket asked for that port,
// each with the socket's own line; a server kind without an operating-system socket says so.
TEST_F(SocketServer, ServersAndSocketsThatCannotBeMadeSayWhy)
{
    int32_t taken = int32_t(Call(F_NetworkCreateServer, {0, 0, 4}));
    ASSERT_GE(taken, 0);
    int32_t port = ServerPort(taken);
    // Made with port 0, so the number it was given is looked up before a second socket can ask for
    // it.
    int32_t udp = int32_t(Call(F_NetworkCreateSocketExt, {1, 0}));
    ASSERT_GE(udp, 0);
    int32_t udpPort = LocalPortOf(udp);
    // The 98 in the bind lines is Linux's errno for an address already in use.
    const struct {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, which lets one table hold
        // different calls; the port is passed in because they cannot capture it.
        double (*make)(int32_t port);
        int32_t port;
        const char* line;
    } cases[] = {
        {"second TCP server", [](int32_t p) { return Call(F_NetworkCreateServer, {0, double(p), 4}); }, port,
         "Can't bind port -1 -- 98\n"},
        {"second UDP socket", [](int32_t p) { return Call(F_NetworkCreateSocketExt, {1, double(p)}); }, udpPort,
         "Can't bind port -1 -- 98\n"},
        {"kind 4 server", [](int32_t p) { return Call(F_NetworkCreateServer, {4, double(p), 4}); }, 0,
         "Error: Can't open main server socket\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.make(c.port), -1) << c.what;
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.line), std::string::npos) << c.what << "\n" << printed;
        // Only the two cases whose line mentions bind must also print the socket's error line; the
        // kind 4 server has no socket to bind.
        if (std::string(c.line).find("bind") != std::string::npos) {
            EXPECT_NE(printed.find("Error: Socket "), std::string::npos) << c.what << "\n" << printed;
        }
    }
}
