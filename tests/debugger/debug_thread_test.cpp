// The "Debugger Thread" serving the link while the main thread is held, and the UDP announce.
#include "debug_link_fixture.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "support/vm_fixture.h"
#include "os/timing.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Checks who serves the debugger link: the main thread whenever it calls Pump, or the debugger
// thread between Debug_StartThread and Debug_StopThread. The link half of the fixture supplies
// server and client, the VM half builds and runs a small code unit whose words a breakpoint can
// replace. The last case needs no thread and follows the UDP announce from its socket's creation
// to its end at login.
class DebugThreadTest : public DebugLinkFixture, public VMUnits {
protected:
    void SetUp() override
    {
        DebugLinkFixture::SetUp();
        Begin();
    }
    void TearDown() override
    {
        // The thread goes first, also when a case left early through a failed ASSERT, so that it
        // is not serving a link being taken down.
        Debug_StopThread();
        End();
        DebugLinkFixture::TearDown();
    }
};

TEST_F(DebugThreadTest, TheThreadAnswersWhileTheMainThreadSleepsAndStopsOnRequest)
{
    GDBytecode a;
    a.PushImmediate(1);
    a.Popz(GD_I);
    a.PushImmediate(2);
    a.Ret(GD_I);
    CCode* code = Unit(a);
    VMBuffer::Prepare(code->m_buffer);
    // The breakpoint goes on the second 32-bit word of the code. Its own value is kept in real, to
    // compare once the breakpoint is gone.
    uint8_t* address = const_cast<uint8_t*>(code->m_buffer->m_code) + 4;
    uint32_t real;
    std::memcpy(&real, address, 4);

    Open();
    DebugClient client;
    Attach(client);
    client.Send(DEBUG_CMD_BREAKPOINTS, DebugWire_Le32(1) + DebugWire_Le64(uint64_t(uintptr_t(address))) +
                                           DebugWire_Le32(1));
    // At most 500 polls, so a breakpoint that never arrives fails the ASSERT below instead of
    // hanging.
    for (int i = 0; i < 500 && !VM_Breakpoint_Find(address); i++)
        Pump();
    ASSERT_NE(VM_Breakpoint_Find(address), nullptr);
    uint32_t word;
    std::memcpy(&word, address, 4);
    EXPECT_EQ(word, VM_BREAKPOINT_WORD) << "armed after the poll";

    // As in a modal dialog: only the thread serves the link now.
    Debug_StartThread();
    for (uint32_t echo = 1; echo <= 3; echo++) {
        client.Send(DEBUG_CMD_STATUS, DebugWire_Le32(echo) + DebugWire_Le32(0));
        // No pump function is passed, so the main thread does nothing for the link here and a
        // reply can come only from the thread.
        DebugReply r = client.ReadReply(nullptr);
        ASSERT_FALSE(r.bytes.empty()) << echo;
        r.U32();
        r.U32();
        EXPECT_EQ(r.U32(), uint32_t(DEBUG_CMD_STATUS));
        r.U32();
        EXPECT_EQ(r.U32(), echo);
    }
    // A breakpoint removed by the thread leaves the real word in the code.
    client.Send(DEBUG_CMD_BREAKPOINTS, DebugWire_Le32(1) + DebugWire_Le64(uint64_t(uintptr_t(address))) +
                                           DebugWire_Le32(0));
    // The no-op follows the removal on the same connection, so its 16-byte reply shows that the
    // removal has been handled before the thread is stopped.
    client.Send(DEBUG_CMD_NO_OP);
    EXPECT_EQ(client.ReadReply(nullptr).bytes.size(), 16u);
    Debug_StopThread();
    EXPECT_EQ(VM_Breakpoint_Find(address), nullptr);
    std::memcpy(&word, address, 4);
    EXPECT_EQ(word, real);
    EXPECT_EQ(RunReal(code), 2.0);

    // Stopped, nothing serves the link until the main thread polls again.
    client.Send(DEBUG_CMD_NO_OP);
    EXPECT_EQ(client.ReadReply(nullptr, 200).bytes, "");
    // The no-op sent above was left unread, not lost: the same request is answered as soon as Pump
    // polls.
    EXPECT_EQ(client.ReadReply(Pump).bytes.size(), 16u);
}

TEST_F(DebugThreadTest, WithoutAServerTheThreadDoesNotStart)
{
    Debug_StartThread();
    // The profiler is paused by the start call even though no server exists, and the stop call
    // must undo that.
    EXPECT_TRUE(g_Profiler.paused);
    Debug_StopThread();
    EXPECT_FALSE(g_Profiler.paused);
}

TEST_F(DebugThreadTest, TheAnnouncePingsEveryHalfSecondUntilAPeerLogsIn)
{
    NetPeer listener;
    ASSERT_TRUE(listener.BindUdp());
    Open();
    Debug_SetAnnounce("127.0.0.1", listener.Port());
    CaptureStdout();
    DebuggerCreateIPSocket();
    // Kept now because the field is -1 after login, while the log line checked below names the old
    // socket.
    int32_t socket = g_DebugLink.announceSocket;
    // The last announce lies more than half a second back.
    g_DebugLink.lastAnnounce = Timing_Time() - 600000;
    Pump();
    std::string log = GetCapturedStdout();
    ASSERT_GE(socket, 0);
    EXPECT_NE(log.find("DebuggerCreateIPSocket\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PingIP 127.0.0.1 Port:" + std::to_string(listener.Port()) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("---sent= 20\n"), std::string::npos) << log;
    std::string ping = listener.ReadDatagram(2000);
    // Three words and eight characters make 12 + 8 = 20 bytes, the count in the log; the third
    // word is the length of the text.
    EXPECT_EQ(ping, DebugWire_Le32(0xDEADC0DE) + DebugWire_Le32(12) + DebugWire_Le32(8) + "QMS:Ping");

    // Within half a second of it, no other.
    Pump();
    EXPECT_EQ(listener.ReadDatagram(100), "");

    CaptureStdout();
    DebugClient client;
    Attach(client);
    log = GetCapturedStdout();
    EXPECT_NE(log.find("DebuggerDestroyIPSocket " + std::to_string(socket) + "\n"), std::string::npos) << log;
    EXPECT_EQ(g_DebugLink.announceSocket, -1);
    // Set back beyond the half second again, so that the silence comes from the connected peer and
    // not from the interval.
    g_DebugLink.lastAnnounce = Timing_Time() - 600000;
    Pump();
    EXPECT_EQ(listener.ReadDatagram(100), "") << "no announce once a peer is there";
}
