// The frame tick with the debugger link: paused, it serves the link and runs no step; the run, restart
// and quit commands as the tick sees them.
#include "debug_link_fixture.h"

#include "support/room_fixture.h"
#include "instance/event_lists.h"
#include "instance/object_table.h"
#include "os/timing.h"
#include "runner/frame_tick.h"
#include "script/event.h"
#include "debugger/debugger_setup.h"

namespace {

// Runs whole frame ticks against a room with one moving instance while a client sends commands
// over the debugger link. Ticks do both jobs: they serve the link and, unless paused, step the
// room, so the cases pass Tick as the client's pump. The two counters are written by plain
// callbacks that capture nothing, which is why they live at file level; SetUp zeroes them for each
// case.
int s_steps;
int s_restarts;

// Stands in for the real sleep, so that loops of up to 1000 ticks do not wait out the frame time.
int NoSleep(unsigned int) { return 0; }

} // namespace

class DebugTickTest : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        Link.SetUpLink();
        Timing_SetSleepFunction(NoSleep);
        s_steps = 0;
        s_restarts = 0;
        int32_t object = Object_Add("obj_moving");
        AddEvent(object, EVENT_STEP, 0, 0, {object});
        AddEvent(object, EVENT_ALARM, 0, 1, {object});
        Object_BuildEventLists();
        SetBody(0, [](CInstance*, CInstance*) { s_steps++; });
        m_instance = Add(object);
        // Movement and a running alarm give two signs of a stepping tick besides s_steps: x grows
        // and the alarm count falls.
        m_instance->i_hspeed = 2;
        m_instance->SetAlarm(0, 100);
        Debug_SetRestartRequest([] { s_restarts++; });
        // Port 0 lets the system pick a free one; Attach reads the actual number from
        // g_DebugLink.port.
        Debug_SetPort(0);
        new DbgServer(true);
        ASSERT_TRUE(Debug_Server()->Start());
    }
    void TearDown() override
    {
        Debug_SetRestartRequest(nullptr);
        Timing_SetSleepFunction(nullptr);
        Link.TearDownLink();
        Object_FreeEventLists();
        RoomFixture::TearDown();
    }
    static void Tick() { Run_Tick(); }
    void Attach(DebugClient& client)
    {
        ASSERT_TRUE(client.Connect(g_DebugLink.port, Tick));
        ASSERT_TRUE(client.Login(Tick));
    }
    // Ticks until the link reaches the state.
    static bool TickUntil(bool (*done)())
    {
        // Bounded, so a state that is never reached returns false instead of looping forever. The
        // check after the loop counts the effect of the last tick.
        for (int i = 0; i < 1000; i++) {
            if (done())
                return true;
            Run_Tick();
        }
        return done();
    }

    // DebugLinkFixture is a gtest fixture like RoomFixture, so it is held as a member rather than
    // made a second base. The empty TestBody makes it concrete, and the two wrappers open its
    // SetUp and TearDown to the outer class.
    struct LinkReset : DebugLinkFixture {
        void SetUpLink() { DebugLinkFixture::SetUp(); }
        void TearDownLink() { DebugLinkFixture::TearDown(); }
        void TestBody() override {}
    } Link;
    CInstance* m_instance = nullptr;
};

TEST_F(DebugTickTest, PausedTicksServeTheLinkAndMoveNothing)
{
    DebugClient client;
    Attach(client);
    Tick();
    int stepsBefore = s_steps;
    Tick();
    ASSERT_GT(s_steps, stepsBefore) << "running, the tick steps";

    client.Send(DEBUG_CMD_PAUSE);
    ASSERT_TRUE(TickUntil([] { return Debug_Paused(); }));
    float x = m_instance->i_x;
    int32_t alarm = m_instance->GetAlarm(0);
    int steps = s_steps;
    for (int i = 0; i < 5; i++) {
        client.Send(DEBUG_CMD_STATUS, DebugWire_Le32(uint32_t(i)) + DebugWire_Le32(0));
        // Each reply is fetched by running ticks, so the unchanged values below come from ticks
        // that ran paused, not from ticks that never ran.
        DebugReply reply = client.ReadReply(Tick);
        ASSERT_FALSE(reply.bytes.empty()) << i;
        reply.U32();
        reply.U32();
        reply.U32();
        EXPECT_EQ(reply.U32(), 1u) << "paused";
        EXPECT_EQ(reply.U32(), uint32_t(i)) << "echo";
    }
    EXPECT_EQ(m_instance->i_x, x);
    EXPECT_EQ(m_instance->GetAlarm(0), alarm);
    EXPECT_EQ(s_steps, steps);

    client.Send(DEBUG_CMD_RUN);
    ASSERT_TRUE(TickUntil([] { return !Debug_Paused(); }));
    // TickUntil may stop right after the tick that read the command, so one more tick makes sure
    // that a step has run.
    Tick();
    EXPECT_GT(m_instance->i_x, x);
    EXPECT_LT(m_instance->GetAlarm(0), alarm);
    EXPECT_GT(s_steps, steps);
}

TEST_F(DebugTickTest, RestartLiftsBreakpointsUntilTheTickRearmsThem)
{
    DebugClient client;
    Attach(client);
    client.Send(DEBUG_CMD_PAUSE);
    ASSERT_TRUE(TickUntil([] { return Debug_Paused(); }));
    client.Send(DEBUG_CMD_RESTART);
    // Stops at the tick that took the command, which leaves the pending state visible for the
    // checks before the next Tick clears it.
    ASSERT_TRUE(TickUntil([] { return s_restarts > 0; }));
    EXPECT_EQ(s_restarts, 1);
    EXPECT_FALSE(Debug_Paused()) << "a restart while paused runs on";
    // Until the next tick has carried the restart out, breakpoints stay out of the code.
    EXPECT_TRUE(Debug_RestartPending());
    EXPECT_TRUE(g_VMBreakpointRearmSuppressed);
    Tick();
    EXPECT_FALSE(Debug_RestartPending());
    EXPECT_FALSE(g_VMBreakpointRearmSuppressed);

    // Both flags are set by hand and the server deleted, so the direct call below meets a pending
    // restart with no server.
    g_DebugLink.restartPending = true;
    g_VMBreakpointRearmSuppressed = true;
    delete Debug_Server();
    Debug_RearmAfterRestart();
    EXPECT_TRUE(Debug_RestartPending()) << "without a server nothing re-arms";
}

TEST_F(DebugTickTest, QuitEndsTheServerOnlyOnceThePeerHasGone)
{
    // On the heap so that the delete below can drop the connection in the middle of the case.
    auto* client = new DebugClient;
    Attach(*client);
    testing::internal::CaptureStdout();
    client->Send(DEBUG_CMD_QUIT);
    ASSERT_TRUE(TickUntil([] { return g_DebugLink.quitRequested; }));
    // Ten ticks with the quit already requested but the peer still connected: the server has to
    // outlive them.
    for (int i = 0; i < 10; i++)
        Tick();
    EXPECT_NE(Debug_Server(), nullptr);
    delete client;
    ASSERT_TRUE(TickUntil([] { return Debug_Server() == nullptr; }));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Got Debugger quit command\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Killing debug server\n"), std::string::npos) << log;
}
