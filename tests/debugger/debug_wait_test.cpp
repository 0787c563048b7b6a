// Script preparation waiting for a debugger: it serves the link until a peer has sent its breakpoints,
// before the game's global code runs; a peer that quits and leaves ends the wait too.
#include "debug_link_fixture.h"

#include <thread>

#include "core/object_model.h"
#include "core/rvalue.h"
#include "core/well_known_objects.h"
#include "runner/script_prepare.h"
#include "script/builtin_table.h"
#include "script/code_tables.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/script.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// What the link looked like when the game's global code ran.
struct GlobalSeen {
    int runs = 0;
    bool breakpoints = false;
    bool connected = false;
};
GlobalSeen s_seen;

void GlobalCode(CInstance*, CInstance*, RValue&, int, RValue**)
{
    s_seen.runs++;
    s_seen.breakpoints = g_DebugLink.breakpointsReceived;
    s_seen.connected = Debug_IsConnected();
}

class DebugWaitTest : public DebugLinkFixture {
protected:
    void SetUp() override
    {
        DebugLinkFixture::SetUp();
        s_seen = GlobalSeen{};
        Code_Function_Free();
        m_record.gameFunctionCount = 1;
        m_record.gameFunctions = m_functions;
        LinkRecord_Install(&m_record);
        RValue_InitStruct(&m_global);
        g_GlobalObject = m_global.obj;
        const int32_t codes[] = {0};
        GlobalInit_SetCodes(codes, 1);
    }
    void TearDown() override
    {
        Script_Free();
        GlobalInit_Free();
        LinkRecord_Install(nullptr);
        g_JSFunctionPrototype = nullptr;
        g_GlobalObject = nullptr;
        DebugLinkFixture::TearDown();
    }

    // Script preparation on this thread while the peer's script runs on another; the peer always ends
    // by sending breakpoints or by quitting and leaving, so the wait ends.
    std::string PrepareWithPeer(const std::function<void(DebugClient&)>& peer)
    {
        CaptureStdout();
        std::thread thread([&] { peer(m_client); });
        bool prepared = Script_Prepare();
        thread.join();
        EXPECT_TRUE(prepared);
        return GetCapturedStdout();
    }

    VariableNamesScope m_variableNames;
    GameFunctionEntry m_functions[1] = {{"qsl_GlobalScript_0", GlobalCode, nullptr}};
    // What the preparation roots (the method prototype, the global object's members) lives through the
    // collections of the case, as in play, and is let go with it.
    GCTestRootContainer m_roots;
    CompiledCodeLinkRecord m_record{};
    RValue m_global{};
    DebugClient m_client;
};

} // namespace

TEST_F(DebugWaitTest, PreparationWaitsForThePeersBreakpointsBeforeGlobalCode)
{
    Open();
    Debug_SetWaitForDebugger(true);
    bool loggedIn = false;
    std::string log = PrepareWithPeer([&](DebugClient& client) {
        loggedIn = client.Connect(g_DebugLink.port, nullptr) && client.Login(nullptr);
        // A status request is served during the wait too.
        client.Send(DEBUG_CMD_STATUS, DebugWire_Le32(7) + DebugWire_Le32(0));
        DebugReply status = client.ReadReply(nullptr);
        status.U32();
        status.U32();
        loggedIn = loggedIn && status.U32() == DEBUG_CMD_STATUS;
        client.Send(DEBUG_CMD_BREAKPOINTS, DebugWire_Le32(0));
        if (!loggedIn)
            g_DebugLink.breakpointsReceived = true; // a failed run must not hold the suite in the wait
    });
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(Count(log, "Waiting for debugger to connect...\n"), 1);
    EXPECT_LT(log.find("Waiting for debugger to connect...\n"), log.find("Debugger connected\n"));
    EXPECT_EQ(s_seen.runs, 1);
    EXPECT_TRUE(s_seen.breakpoints) << "global code ran only after the breakpoints came";
    EXPECT_TRUE(s_seen.connected);
    EXPECT_FALSE(Debug_WaitingForDebugger());
}

TEST_F(DebugWaitTest, APeerThatQuitsAndLeavesEndsTheWait)
{
    Open();
    Debug_SetWaitForDebugger(true);
    std::string log = PrepareWithPeer([&](DebugClient& client) {
        if (client.Connect(g_DebugLink.port, nullptr) && client.Login(nullptr))
            client.Send(DEBUG_CMD_QUIT);
        client.peer.Close();
    });
    EXPECT_EQ(Count(log, "Waiting for debugger to connect...\n"), 1);
    EXPECT_NE(log.find("Killing debug server\n"), std::string::npos);
    EXPECT_EQ(Debug_Server(), nullptr);
    EXPECT_EQ(s_seen.runs, 1);
    EXPECT_FALSE(s_seen.breakpoints);
}

TEST_F(DebugWaitTest, NoWaitWithoutTheSwitchOrWithoutAServer)
{
    // With a server but the switch off, and with the switch on but no server: preparation goes straight on.
    Open();
    CaptureStdout();
    EXPECT_TRUE(Script_Prepare());
    delete Debug_Server();
    Debug_SetWaitForDebugger(true);
    EXPECT_TRUE(Script_Prepare());
    std::string log = GetCapturedStdout();
    EXPECT_EQ(Count(log, "Waiting for debugger to connect...\n"), 1) << "only where the switch is on";
    EXPECT_EQ(s_seen.runs, 2);
    EXPECT_FALSE(s_seen.breakpoints);
}
