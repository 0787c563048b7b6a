// The debugger link's server: dormant without one, the port retry, the login, the framing of requests,
// the replies of the no-op, batch and status commands, and the quit.
#include "debug_link_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "data/buffer.h"
#include "debugger/debugger_setup.h"
#include "net/net_signatures.h"
#include "os/timing.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Matches may overlap, since the search resumes one character after the last hit. Callers that
// look for a port number put the newline into the pattern, so that 5000 is not also found inside
// 50001.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Five consecutive ports that are free right now, the first one returned.
int FreePortRun()
{
    // Each attempt lets a probe listen, takes the port it got as the first of the run and closes
    // it before testing all five. After 50 failed attempts the result is -1, which the caller
    // rejects with ASSERT_GT.
    for (int attempt = 0; attempt < 50; attempt++) {
        NetPeer probe;
        if (!probe.Listen())
            continue;
        int first = probe.Port();
        probe.Close();
        // The fifth port must still be a valid number: 65531 passes because 65531 + 4 is 65535,
        // while 65532 would reach 65536 and starts another attempt.
        bool all = first + 4 < 65536;
        for (int i = 0; i < 5 && all; i++) {
            // Each port is held only for a moment and closed again, so the run is known to be free
            // at this instant but is not reserved for the caller.
            int fd = DebugTest_HoldPort(first + i);
            all = fd >= 0;
            if (fd >= 0)
                close(fd);
        }
        if (all)
            return first;
    }
    return -1;
}

} // namespace

using DebugLinkDormant = DebugLinkFixture;

TEST_F(DebugLinkDormant, WithoutAServerTheCallsDoNothing)
{
    // Both values are set so that any work done would show: a re-arm would clear the pending flag,
    // and a frame-rate sample would raise fpsSumCount above 0.
    g_DebugLink.restartPending = true;
    g_FpsReal = 30.0;
    CaptureStdout();
    for (int i = 0; i < 3; i++) {
        Debug_Poll();
        Debug_RearmAfterRestart();
        Debug_ProcessPending();
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_TRUE(g_DebugLink.restartPending) << "nothing re-arms without a server";
    EXPECT_EQ(g_DebugLink.fpsSumCount, 0) << "no frame-rate sample without a server";
    EXPECT_EQ(Debug_Server(), nullptr);
}

// The sizes are chosen to land exactly on the limit: 32 lines of 999 characters and a newline make
// 32000 bytes, and 766 more make 32766. The single "x" would make 32767 and is dropped, leaving
// captureUsed where it was.
TEST_F(DebugLinkDormant, ConsoleCaptureKeeps32766BytesAndDropsALineThatWouldPassThem)
{
    g_pLogConsole->Output("before the switch\n");
    // Text written before the switch leaves no capture buffer behind, so the first captured byte
    // is the first "c" below.
    EXPECT_EQ(g_DebugLink.capture, nullptr);
    Debug_SetConsoleCapture(true);
    std::string line(999, 'c');
    CaptureStdout();
    for (int i = 0; i < 32; i++)
        g_pLogConsole->Output("%s\n", line.c_str());
    g_pLogConsole->Output("%s", std::string(766, 'd').c_str());
    g_pLogConsole->Output("x");
    GetCapturedStdout();
    EXPECT_EQ(g_DebugLink.captureUsed, 32766);

    IBuffer* reply = Buffer_Make(64, BUFFER_GROW, 1);
    Debug_WriteConsoleText(reply);
    DebugReply r;
    r.bytes.assign(reinterpret_cast<char*>(reply->m_data), size_t(reply->m_position));
    // The length word counts the closing zero as well: 32766 captured bytes and the terminator
    // give 32767.
    EXPECT_EQ(r.U32(), 32767u);
    std::string text = r.Raw(32767);
    EXPECT_EQ(text.substr(0, 1000), line + "\n");
    // Offset 32000 is where the 32 full lines end, so the block of "d" must start there and run up
    // to the terminator.
    EXPECT_EQ(text.substr(32000, 766), std::string(766, 'd'));
    EXPECT_EQ(text.back(), '\0');
    EXPECT_EQ(r.Left(), 0u);

    // Sent and emptied: the next capture starts over.
    reply->m_position = 0;
    // The position was set back to 0, so the second text overwrites the first in the same buffer.
    // Only the bytes up to m_position are copied into the new reply, which keeps the remains of
    // the long text out of it.
    g_pLogConsole->Output("again");
    Debug_WriteConsoleText(reply);
    r = DebugReply{};
    r.bytes.assign(reinterpret_cast<char*>(reply->m_data), size_t(reply->m_position));
    EXPECT_EQ(r.String(), "again");
    Buffer_Destroy(reply);
}

using DebugLinkStart = DebugLinkFixture;

// Two cases fix the retry limit. With four ports held the fifth try opens first + 4; with all five
// held Start gives up and returns false. The ports are held in ascending order from the same base
// that Debug_SetPort receives.
TEST_F(DebugLinkStart, TriesFivePortsAndKeepsTheOneItOpened)
{
    int first = FreePortRun();
    ASSERT_GT(first, 0);
    struct Case {
        int held;
        bool opens;
    };
    for (Case c : {Case{4, true}, Case{5, false}}) {
        std::vector<int> holds;
        for (int i = 0; i < c.held; i++) {
            holds.push_back(DebugTest_HoldPort(first + i));
            ASSERT_GE(holds.back(), 0);
        }
        Debug_SetPort(first);
        auto* server = new DbgServer(true);
        CaptureStdout();
        bool opened = server->Start();
        std::string log = GetCapturedStdout();
        EXPECT_EQ(opened, c.opens);
        // The line for port first + i appears when every port before it was held. With 4 or 5 held
        // this is true for i from 0 to 4, so each port is named exactly once in both cases.
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(Count(log, "Creating Debugger server port:" + std::to_string(first + i) + "\n"), i <= c.held ? 1 : 0)
                << c.held << " " << i << log;
        // The count without a port number also catches a try outside the expected run: it is 4 + 1
        // = 5 when the last port opens and 5 when none does.
        EXPECT_EQ(Count(log, "Creating Debugger server port:"), c.opens ? c.held + 1 : 5);
        if (c.opens) {
            EXPECT_NE(log.find("[DbgServer]" + std::to_string(first + 4) + "\n"), std::string::npos) << log;
            // The link's port becomes the one really opened, not the one asked for. The other
            // tests depend on this, since their clients connect to g_DebugLink.port.
            EXPECT_EQ(g_DebugLink.port, first + 4);
        } else {
            EXPECT_EQ(log.find("[DbgServer]"), std::string::npos);
        }
        // The server has to go before the next round, which holds first + 4 itself and would fail
        // its ASSERT_GE while the server still listened there.
        delete server;
        for (int fd : holds)
            close(fd);
    }
}

using DebugLinkLogin = DebugLinkFixture;

// Connecting and logging in are separate steps: the peer gets the greeting first, and
// Debug_IsConnected turns true only after its answer has been accepted.
TEST_F(DebugLinkLogin, GreetingAnswerAndAcknowledgementConnect)
{
    Open();
    DebugClient client;
    CaptureStdout();
    ASSERT_TRUE(client.Connect(g_DebugLink.port, Pump));
    EXPECT_FALSE(Debug_IsConnected()) << "not before the answer";
    ASSERT_TRUE(client.Login(Pump));
    std::string log = GetCapturedStdout();
    EXPECT_TRUE(Debug_IsConnected());
    // The explicit length of 18 keeps the terminator in the comparison: 17 visible characters and
    // the zero byte that is sent with them.
    EXPECT_EQ(client.greeting, std::string("QM:Kestra-Connect\0", 18));
    EXPECT_NE(log.find("Client(-1) Connected: 127.0.0.1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Debugger connected\n"), std::string::npos) << log;
}

TEST_F(DebugLinkLogin, AWrongAnswerIsRefusedAndClosed)
{
    Open();
    DebugClient client;
    ASSERT_TRUE(client.Connect(g_DebugLink.port, Pump));
    std::string wrong = NetPeer_Answer();
    // Flipping one bit of the first byte keeps the length right, so the refusal can only come from
    // comparing the content.
    wrong[0] ^= 1;
    CaptureStdout();
    client.SendRaw(wrong);
    EXPECT_TRUE(client.WaitClosed(Pump));
    std::string log = GetCapturedStdout();
    EXPECT_NE(log.find("ERROR: login failed\n"), std::string::npos) << log;
    EXPECT_FALSE(Debug_IsConnected());
    // The slot is free again: a right answer logs in.
    DebugClient next;
    Attach(next);
}

// The second peer is a bare NetPeer, because the refusal is read as raw bytes in place of the
// greeting. The six bytes must arrive before the close, and the first client must still get
// answers afterwards.
TEST_F(DebugLinkLogin, ASecondPeerIsToldByeAndTheFirstStays)
{
    Open();
    DebugClient first;
    Attach(first);
    NetPeer second;
    ASSERT_TRUE(second.Connect(g_DebugLink.port));
    CaptureStdout();
    std::string bye;
    for (int i = 0; i < 500 && bye.size() < 6; i++) {
        Pump();
        // Only the bytes still missing are asked for, so "QM:BYE" may arrive in pieces. The limit
        // of 500 rounds turns a missing refusal into a failed comparison instead of an endless
        // loop.
        bye += second.Read(6 - bye.size(), 2);
    }
    EXPECT_TRUE(second.WaitClosed(2000));
    std::string log = GetCapturedStdout();
    EXPECT_EQ(bye, "QM:BYE");
    EXPECT_NE(log.find("Client Refused: 127.0.0.1\n"), std::string::npos) << log;
    EXPECT_TRUE(Debug_IsConnected());
    Ask(first, DEBUG_CMD_NO_OP);
}

TEST_F(DebugLinkLogin, ADisconnectResumesAndLogs)
{
    Open();
    // The client is on the heap so that deleting it can drop the connection in the middle of the
    // test, while the server and the fixture live on.
    auto* client = new DebugClient;
    Attach(*client);
    client->Send(DEBUG_CMD_PAUSE);
    for (int i = 0; i < 500 && !Debug_Paused(); i++)
        Pump();
    ASSERT_TRUE(Debug_Paused());
    CaptureStdout();
    delete client;
    // The server notices the lost peer only while it is polled, so the loop pumps until the
    // connected flag falls. A pause left standing here would have no debugger to end it.
    for (int i = 0; i < 500 && Debug_IsConnected(); i++)
        Pump();
    std::string log = GetCapturedStdout();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debug_Paused());
    EXPECT_NE(log.find("Debugger disconnected\n"), std::string::npos) << log;
    EXPECT_TRUE(g_DebugLink.timingBar);
}

using DebugLinkFraming = DebugLinkFixture;

// The length word lies at offsets 8 to 11. The splits cut inside the first word (3), just before
// the length (8), inside it (11), right after it (12) and one byte short of the smallest accepted
// length of sixteen (15).
TEST_F(DebugLinkFraming, ARequestSplitAnywhereIsHandledOnceWhenWhole)
{
    Open();
    DebugClient client;
    Attach(client);
    std::string request = DebugClient_Request(DEBUG_CMD_NO_OP);
    for (size_t split : {size_t(3), size_t(8), size_t(11), size_t(12), size_t(15)}) {
        client.SendRaw(request.substr(0, split));
        // No reply may come for the first piece. The second Quiet below then shows that the
        // completed request was consumed and not answered again.
        EXPECT_TRUE(client.Quiet(Pump)) << split;
        client.SendRaw(request.substr(split));
        DebugReply reply = client.ReadReply(Pump);
        EXPECT_EQ(reply.bytes.size(), 16u) << split;
        EXPECT_TRUE(client.Quiet(Pump)) << "handled once " << split;
    }
}

TEST_F(DebugLinkFraming, TwoRequestsInOneWriteAreAnsweredInOrder)
{
    Open();
    DebugClient client;
    Attach(client);
    // Both requests travel in a single write, so the server has to keep what follows the first one
    // and handle it as a request of its own.
    client.SendRaw(DebugClient_Request(DEBUG_CMD_STATUS, DebugWire_Le32(77) + DebugWire_Le32(0)) +
                   DebugClient_Request(DEBUG_CMD_NO_OP));
    DebugReply first = client.ReadReply(Pump);
    DebugReply second = client.ReadReply(Pump);
    // ReadReply hands over the whole reply, so the first two words are passed over to reach the
    // command number in the third. In a status reply the fourth word is the paused flag and the
    // fifth echoes the first word of the request, here 77.
    first.U32();
    first.U32();
    EXPECT_EQ(first.U32(), uint32_t(DEBUG_CMD_STATUS));
    first.U32();
    EXPECT_EQ(first.U32(), 77u);
    second.U32();
    second.U32();
    EXPECT_EQ(second.U32(), uint32_t(DEBUG_CMD_NO_OP));
}

TEST_F(DebugLinkFraming, ALengthBelowSixteenOrPastTheCapClosesTheConnection)
{
    Open();
    for (uint32_t length : {0u, 12u, 15u, uint32_t(NET_MESSAGE_CAP + 1)}) {
        DebugClient client;
        Attach(client);
        std::string request = DebugClient_Request(DEBUG_CMD_NO_OP);
        // Only the length word is overwritten; the bytes sent stay those of a well-formed no-op.
        // The close therefore depends on the stated length alone: 0, 12 and 15 are too small,
        // NET_MESSAGE_CAP + 1 is too large.
        std::memcpy(request.data() + 8, DebugWire_Le32(length).data(), 4);
        client.SendRaw(request);
        EXPECT_TRUE(client.WaitClosed(Pump)) << length;
        // The client may see the close before the link's own flag has fallen. Pumping on until it
        // does frees the place for the next round's Attach.
        for (int i = 0; i < 500 && Debug_IsConnected(); i++)
            Pump();
        EXPECT_FALSE(Debug_IsConnected()) << length;
    }
}

// One client is used for all four numbers, so an unknown command must leave the connection open as
// well as unanswered.
TEST_F(DebugLinkFraming, UnknownCommandsAreLoggedAndAnswerNothing)
{
    Open();
    DebugClient client;
    Attach(client);
    for (uint32_t command : {0u, 5u, 22u, 1000u}) {
        CaptureStdout();
        client.Send(command, DebugWire_Le32(1));
        bool quiet = client.Quiet(Pump);
        std::string log = GetCapturedStdout();
        EXPECT_TRUE(quiet) << command;
        EXPECT_NE(log.find("ProcessDebugPacket called with unknown command " + std::to_string(command) + "\n"),
                  std::string::npos)
            << log;
    }
}

using DebugLinkReplies = DebugLinkFixture;

TEST_F(DebugLinkReplies, NoOpAnswersItsSixteenBytes)
{
    Open();
    DebugClient client;
    Attach(client);
    client.Send(DEBUG_CMD_NO_OP);
    DebugReply reply = client.ReadReply(Pump);
    // The four words are the fixed first word, the total size of 16 bytes, the command number 15
    // and a payload word of all ones.
    EXPECT_EQ(reply.bytes, DebugWire_Le32(0xBE11C0DE) + DebugWire_Le32(16) + DebugWire_Le32(15) +
                               DebugWire_Le32(0xFFFFFFFF));
}

// The batch holds three items: a status (1) with its two argument words 5 and 0, the unknown
// command 4 without arguments, and a no-op (15). Item 4 is still counted and its number echoed,
// but it adds no payload, and reading goes on with the next word.
TEST_F(DebugLinkReplies, ABatchEchoesEachItemAndSkipsUnknownOnes)
{
    Open();
    DebugClient client;
    Attach(client);
    std::string payload = DebugWire_Le32(3) + DebugWire_Le32(1) + DebugWire_Le32(5) + DebugWire_Le32(0) +
                          DebugWire_Le32(4) + DebugWire_Le32(15);
    CaptureStdout();
    DebugReply reply = Ask(client, DEBUG_CMD_BATCH, payload);
    std::string log = GetCapturedStdout();
    // Ask returns the reply with its header already read, so the first word here is the number of
    // items handled.
    EXPECT_EQ(reply.U32(), 3u);
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 0u) << "not paused";
    EXPECT_EQ(reply.U32(), 5u) << "the echo";
    // The rest of the status payload, then item 4 alone and the no-op's word.
    std::string rest = reply.Raw(reply.Left());
    ASSERT_GE(rest.size(), 12u);
    EXPECT_EQ(rest.substr(rest.size() - 12), DebugWire_Le32(4) + DebugWire_Le32(15) + DebugWire_Le32(0xFFFFFFFF));
    EXPECT_NE(log.find("Debug_ReadCommand: unknown command 4\n"), std::string::npos) << log;

    // A count that runs past the request stops at its end.
    reply = Ask(client, DEBUG_CMD_BATCH, DebugWire_Le32(1000) + DebugWire_Le32(15));
    // The request claims 1000 items but carries one. The count in the reply is the number really
    // handled, 1, and not the number claimed.
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 15u);
    EXPECT_EQ(reply.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(reply.Left(), 0u);
}

// The order of the preparations matters: a first status request takes away samples left from the
// login, then exactly three polls run unpaused, each with its own rate. Pausing again before the
// request keeps the polls that carry it from adding a fourth sample.
TEST_F(DebugLinkReplies, StatusNewFormatSendsSamplesMessagesConsoleAndAppliesFlags)
{
    GameData_NewFormat = true;
    Open();
    DebugClient client;
    Attach(client);
    // Paused, the polls take no samples: only the three made here are sent.
    g_DebugLink.paused = true;
    Ask(client, DEBUG_CMD_STATUS, DebugWire_Le32(0) + DebugWire_Le32(0));
    Debug_SetConsoleCapture(true);
    DebugMessages_Clear();
    g_DebugLink.paused = false;
    for (double fps : {30.0, 45.5, 60.0}) {
        g_FpsReal = fps;
        Pump();
    }
    g_DebugLink.paused = true;
    Debug_AddMessage(2, "Room switch from %s to %s", "a", "b");
    Debug_AddMessage(4, "Flushed all textures");
    CaptureStdout();
    g_pLogConsole->Output("hello console\n");
    GetCapturedStdout();
    // The flags value 3 sets both bits. Bit 0 switches the profiler on, while bit 1 works the
    // other way round and switches the timing bar off.
    client.Send(DEBUG_CMD_STATUS, DebugWire_Le32(0xABCD) + DebugWire_Le32(3));
    DebugReply r = client.ReadReply(Pump);
    ASSERT_FALSE(r.bytes.empty());
    r.U32();
    r.U32();
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 1u) << "paused";
    EXPECT_EQ(r.U32(), 0xABCDu);
    ASSERT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.F32(), 30.0f);
    EXPECT_EQ(r.F32(), 45.5f);
    EXPECT_EQ(r.F32(), 60.0f);
    r.I32(); // fps
    r.U32(); // heap figures: under the sanitizers the C library's statistics are all 0
    r.U64();
    // The messages follow as a 16-bit count and then, for each one, a 16-bit kind and its text
    // after formatting. Sending them empties the list, which the count of 0 below confirms.
    EXPECT_EQ(r.U16(), 2u);
    EXPECT_EQ(r.U16(), 2u);
    EXPECT_EQ(r.String(), "Room switch from a to b");
    EXPECT_EQ(r.U16(), 4u);
    EXPECT_EQ(r.String(), "Flushed all textures");
    EXPECT_EQ(r.String(), "hello console\n");
    EXPECT_EQ(r.I32(), 0) << "the profiler's report of no frame";
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(g_DebugMessages.count, 0);
    EXPECT_TRUE(g_Profiler.enabled) << "flag bit 0";
    EXPECT_FALSE(g_DebugLink.timingBar) << "flag bit 1";

    // Flags 0 must undo both settings, so each status request sets the profiler and the timing bar
    // anew rather than only switching them on. The sample count is 0 because the previous reply
    // took all three.
    DebugReply again = Ask(client, DEBUG_CMD_STATUS, DebugWire_Le32(1) + DebugWire_Le32(0));
    again.U32();
    again.U32();
    EXPECT_EQ(again.U32(), 0u) << "no samples since";
    EXPECT_FALSE(g_Profiler.enabled);
    EXPECT_TRUE(g_DebugLink.timingBar);
}

TEST_F(DebugLinkReplies, StatusOlderFormatSendsTheAverageAndZeroWithoutFrames)
{
    Open();
    DebugClient client;
    Attach(client);
    // The polls made while the request travels sample too: one rate for all of them.
    g_FpsReal = 40.0;
    // This first request clears samples taken during the login at other rates. After it every
    // sample is 40, so the average is 40 however many polls happen on the way.
    Ask(client, DEBUG_CMD_STATUS, DebugWire_Le32(0) + DebugWire_Le32(0));
    for (int i = 0; i < 4; i++)
        Pump();
    DebugReply r = Ask(client, DEBUG_CMD_STATUS, DebugWire_Le32(9) + DebugWire_Le32(0));
    r.U32();
    r.U32();
    EXPECT_EQ(r.I32(), 40);
    r.U32();
    r.U64();
    EXPECT_EQ(r.String(), "") << "nothing captured; no messages in the older format";

    // Paused, the polls take no sample: the average of nothing is 0.
    g_DebugLink.paused = true;
    // The first request takes whatever was sampled before the pause and its result is dropped.
    // Only the second one has an empty set to average, and must give 0 rather than divide by a
    // count of 0.
    r = Ask(client, DEBUG_CMD_STATUS, DebugWire_Le32(9) + DebugWire_Le32(0));
    r = Ask(client, DEBUG_CMD_STATUS, DebugWire_Le32(9) + DebugWire_Le32(0));
    EXPECT_EQ(r.U32(), 1u);
    r.U32();
    EXPECT_EQ(r.I32(), 0);
}

using DebugLinkQuit = DebugLinkFixture;

// Quitting has two stages: the command only sets quitRequested, and the server is destroyed by a
// later poll that finds no peer connected.
TEST_F(DebugLinkQuit, TheServerGoesAtTheFirstPollWithoutAPeer)
{
    Open();
    auto* client = new DebugClient;
    Attach(*client);
    CaptureStdout();
    client->Send(DEBUG_CMD_QUIT);
    for (int i = 0; i < 500 && !g_DebugLink.quitRequested; i++)
        Pump();
    // Twenty more polls give the server every chance to go too early; with the peer still attached
    // it must neither log the kill nor vanish.
    for (int i = 0; i < 20; i++)
        Pump();
    std::string log = GetCapturedStdout();
    EXPECT_NE(log.find("Got Debugger quit command\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Killing debug server\n"), std::string::npos) << "the peer is still there";
    EXPECT_NE(Debug_Server(), nullptr);
    CaptureStdout();
    delete client;
    for (int i = 0; i < 500 && Debug_Server(); i++)
        Pump();
    log = GetCapturedStdout();
    EXPECT_EQ(Debug_Server(), nullptr);
    // The message must appear once, so the polls after the server is gone may not run the shutdown
    // again.
    EXPECT_EQ(Count(log, "Killing debug server\n"), 1) << log;
}
