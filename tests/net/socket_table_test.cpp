// The socket table's limits and argument errors, connects, and name resolution.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/net_fixture.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"

using SocketTable = NetFixture;

// Creating a socket returns the lowest free index, so a fresh table gives 0, 1, 2 and so on until
// it is full. One more request raises an error, or under a CatchingScope returns -1 and sets
// g_ErrorFlag.
TEST_F(SocketTable, SixtyFiveSocketsAndReuseOfTheLowestSlot)
{
    for (int i = 0; i < SOCKET_TABLE_SIZE; i++)
        ASSERT_EQ(Call(F_NetworkCreateSocket, {0}), i);
    EXPECT_EQ(CallRaised(F_NetworkCreateSocket, {0}), "Cannot allocate any more sockets");
    {
        CatchingScope catching;
        EXPECT_EQ(Call(F_NetworkCreateSocket, {0}), -1);
        EXPECT_TRUE(g_ErrorFlag);
    }
    // The higher slot is freed first. Reuse in order of release would give 9 before 5, while the
    // lowest-slot rule gives 5 and then 9, whatever the socket type.
    Call(F_NetworkDestroy, {9});
    Call(F_NetworkDestroy, {5});
    EXPECT_EQ(Call(F_NetworkCreateSocket, {1}), 5);
    EXPECT_EQ(Call(F_NetworkCreateSocket, {0}), 9);
}

TEST_F(SocketTable, ArgumentErrors)
{
    struct Case {
        const char* name;
        NetBuiltin builtin;
        std::vector<double> numbers;
        const char* raised;
    };
    int32_t free = 0;  // nothing created yet
    // 1015 is one past the largest client count accepted; the next test creates a server of 1014.
    // The zero case goes through the raw builtin, which applies a lower bound as well.
    const Case cases[] = {
        {"bluetooth socket", F_NetworkCreateSocket, {2}, "Error: Bluetooth not yet implemented"},
        {"bluetooth server", F_NetworkCreateServer, {2, 0, 4}, "Error: Bluetooth not yet implemented"},
        {"server of 1015", F_NetworkCreateServer, {0, 0, 1015},
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"server of 0", F_NetworkCreateServerRaw, {0, 0, 0},
         "Maximum number of clients for server cannot be less than 1"},
        {"unknown config", F_NetworkSetConfig, {7, 0}, "network_set_config : unknown parameter"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double number : c.numbers)
            args.push_back(V_Real(number));
        std::string raised = Builtin_TryFunction(nullptr, c.builtin, int(args.size()), args.data());
        EXPECT_EQ(raised, c.raised) << c.name;
    }
    // The argument count is checked before the socket index: index 0 isn't in use either, yet two
    // or four arguments raise the count error. With three arguments the index error appears.
    EXPECT_EQ(CallRaised(F_NetworkConnect, {free, "127.0.0.1"}), "Illegal argument count");
    EXPECT_EQ(CallRaised(F_NetworkConnectAsync, {free, "127.0.0.1", 1, 2}), "Illegal argument count");
    EXPECT_EQ(CallRaised(F_NetworkConnect, {free, "127.0.0.1", 80}), "Illegal socket index");
    EXPECT_EQ(CallRaised(F_NetworkConnectRaw, {-1, "127.0.0.1", 80}), "Illegal socket index");
    {
        CatchingScope catching;
        EXPECT_EQ(Call(F_NetworkSetConfig, {7, 0}), -1);
    }
    // Nothing was left taken by the refused calls.
    EXPECT_EQ(Call(F_NetworkCreateSocket, {0}), 0);
}

TEST_F(SocketTable, ServerOf1014ClientsAndDestroyOutsideTheTable)
{
    int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 1014}));
    ASSERT_EQ(server, 0);
    EXPECT_GT(ServerPort(server), 0);
    testing::internal::CaptureStdout();
    // Destroying an index that holds no socket prints a line and raises nothing, and the server in
    // slot 0 stays in use.
    Call(F_NetworkDestroy, {64});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FreeSocket: Specified socket 64 invalid\n");
    EXPECT_TRUE(g_SocketSlots[0].inUse);
}

TEST_F(SocketTable, ConnectToAClosedPortIsRefused)
{
    // Listening and then closing yields a port number on which nobody is listening any more, so
    // the connect gets an immediate refusal.
    NetPeer gone;
    ASSERT_TRUE(gone.Listen());
    int port = gone.Port();
    gone.Close();
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Call(F_NetworkConnectRaw, {socket, "127.0.0.1", port}), -1);
    // 111 is ECONNREFUSED on Linux. A refusal returns -1, while the timeout in the next test
    // returns -5.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("socket error connecting 111\n"), std::string::npos);
}

TEST_F(SocketTable, ConnectToAFullBacklogTimesOut)
{
    NetPeer full;
    ASSERT_TRUE(full.Listen(0));
    // Connections nobody accepts fill the queue; the kernel then drops further attempts.
    std::vector<int> fillers;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(full.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 4; i++) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        // Non-blocking, so connect returns at once even when the handshake can't complete. A
        // blocking connect would hang the test as soon as the queue was full.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    // Gives the kernel time to finish the handshakes that fill the queue; otherwise the connect
    // under test might still find room in it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Shortens the connect wait to 200 ms. The three-second bound below leaves wide room for a
    // slow machine but still fails if the kernel's own, much longer retry time were waited out.
    Call(F_NetworkSetConfig, {0, 200});
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Call(F_NetworkConnectRaw, {socket, "127.0.0.1", full.Port()}), -5);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Socket timeout connecting\n"), std::string::npos);
    EXPECT_LT(waited, std::chrono::seconds(3));
    for (int fd : fillers)
        close(fd);
}

TEST_F(SocketTable, AsynchronousConnectReportsItsRealResultOnce)
{
    NetPeer listener;
    ASSERT_TRUE(listener.Listen());
    // This setting makes the ordinary connect builtin asynchronous: it returns 0 straight away and
    // the outcome arrives later as a type "4" map.
    Call(F_NetworkSetConfig, {1, 1});
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    EXPECT_EQ(Call(F_NetworkConnectRaw, {socket, "localhost", listener.Port()}), 0);
    ASSERT_TRUE(Pump([] { return HasMaps("4"); }));
    // Settling after the first map gives a second report time to appear, so the size check really
    // proves a single one. The map holds the resolved address, not the name "localhost" that was
    // passed in.
    Settle();
    std::vector<MapEntries> results = Maps("4");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (MapEntries{{"type", "4"}, {"socket", std::to_string(socket)},
                                      {"id", std::to_string(socket)}, {"succeeded", "1"},
                                      {"ip", "127.0.0.1"}, {"port", std::to_string(listener.Port())}}));
}

TEST_F(SocketTable, AsynchronousConnectToAClosedPortNeverReadsAsSuccess)
{
    NetPeer gone;
    ASSERT_TRUE(gone.Listen());
    int port = gone.Port();
    gone.Close();
    Call(F_NetworkSetConfig, {1, 1});
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    double result = Call(F_NetworkConnectRawAsync, {socket, "127.0.0.1", port});
    // Both outcomes are legitimate, depending on how fast the kernel refuses. A return equal to
    // the socket index means the connect is pending and must end in one map with succeeded 0.
    if (result == socket) {
        ASSERT_TRUE(Pump([] { return HasMaps("4"); }));
        Settle();
        ASSERT_EQ(Maps("4").size(), 1u);
        EXPECT_EQ(Maps("4")[0]["succeeded"], "0");
    } else {
        // Refused before the connect could go asynchronous: reported at once, and no map claims success.
        EXPECT_EQ(result, -1);
        Settle();
        EXPECT_TRUE(Maps("4").empty());
    }
}

TEST_F(SocketTable, ResolveAndSendSizes)
{
    // The result is a string value owned by the caller, so it must be released after the
    // comparison.
    RValue text = CallValue(F_NetworkResolve, {"localhost"});
    EXPECT_EQ(V_Text(text), "127.0.0.1");
    RValue_Release(&text);

    NetPeer listener;
    ASSERT_TRUE(listener.Listen());
    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    ASSERT_EQ(Call(F_NetworkConnectRaw, {socket, "127.0.0.1", listener.Port()}), 0);
    ASSERT_TRUE(listener.Accept(2000));
    int32_t buffer = NewBuffer(Payload(100));
    // The size is cut to the buffer's; a negative size sends nothing.
    EXPECT_EQ(Call(F_NetworkSendRaw, {socket, buffer, 1000}), 100);
    EXPECT_EQ(Call(F_NetworkSendRaw, {socket, buffer, -1}), -1);
    EXPECT_EQ(Call(F_NetworkSendPacket, {socket, buffer, -5}), -1);
    // 999 is not the id of a buffer, so the call returns -1 just as the negative sizes do.
    EXPECT_EQ(Call(F_NetworkSendRaw, {socket, 999, 10}), -1);
    // The bytes match the buffer from the first one on, which shows that the raw send adds no
    // header.
    EXPECT_EQ(listener.Read(100, 2000), Payload(100));
}

TEST_F(SocketTable, RegistrationNamesAndCounts)
{
    Network_RegisterFunctions();
    // A count of -1 registers a builtin whose argument count isn't fixed. The two connect builtins
    // listed so check it themselves and raise "Illegal argument count", as ArgumentErrors shows.
    const std::pair<const char*, int32_t> rows[] = {
        {"network_create_socket", 1},     {"network_create_socket_ext", 2}, {"network_create_server", 3},
        {"network_create_server_raw", 3}, {"network_connect", -1},          {"network_connect_raw", 3},
        {"network_connect_async", -1},    {"network_connect_raw_async", 3}, {"network_send_packet", 3},
        {"network_send_raw", 3},          {"network_send_broadcast", 4},    {"network_send_udp", 5},
        {"network_send_udp_raw", 5},      {"network_resolve", 1},           {"network_destroy", 1},
        {"network_set_timeout", 3},       {"network_set_config", 2},
    };
    for (const auto& [name, count] : rows) {
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find(name, &index)) << name;
        // No row uses -100, so a count that Function_GetInfo failed to write can't pass for a
        // match.
        int32_t argCount = -100;
        Function_GetInfo(index, nullptr, nullptr, &argCount);
        EXPECT_EQ(argCount, count) << name;
    }
}
