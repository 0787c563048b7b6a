// A runtime error reported while a peer is connected: the peer sees the text once in the paused state and
// decides when the game goes on, in place of the error dialog.
#include "debug_link_fixture.h"

#include <chrono>
#include <thread>

#include "core/string_record.h"
#include "runner/run_state.h"
#include "debugger/debug_break.h"
#include "debugger/error_report.h"
#include "script/runtime_error.h"
#include "debugger/debugger_setup.h"

namespace {

// The paused update with flags 0 while no code runs: paused, and the error text at its end.
struct PausedView {
    bool ok = false;
    bool paused = false;
    std::string error;
};

PausedView AskPaused(DebugClient& client)
{
    PausedView view;
    if (!client.Send(DEBUG_CMD_PAUSED_UPDATE, DebugWire_Le32(0)))
        return view;
    DebugReply r = client.ReadReply(nullptr, 5000);
    if (r.bytes.empty())
        return view;
    r.U32();
    r.U32();
    r.U32();
    view.paused = r.U32() == 1;
    if (view.paused) {
        r.U32();
        r.U64();
        if (r.U64() != 0xFFFFFFFFFFFFFFFFull)
            return view; // code is running: not the record this test reads
        r.U32();    // globals
        r.String(); // console text
        for (int i = 0; i < 6; i++)
            r.U32();
        r.U32(); // instances
        r.U32(); // graphics
        r.U32(); // surfaces
        view.error = r.String();
    }
    view.ok = !r.shortRead;
    return view;
}

class DebugErrorTest : public DebugLinkFixture {
protected:
    void SetUp() override
    {
        DebugLinkFixture::SetUp();
        m_testRun = g_TestRunMode;
        m_dialogsOff = g_ErrorDialogsOff;
        g_TestRunMode = false;
        g_ErrorDialogsOff = false;
        Open();
        Attach(m_client);
    }
    void TearDown() override
    {
        g_TestRunMode = m_testRun;
        g_ErrorDialogsOff = m_dialogsOff;
        g_ErrorAborting = false;
        g_ErrorOccurred = false;
        g_PendingRoomChange = -1;
        if (g_ErrorLast)
            RefString_Release(g_ErrorLast);
        g_ErrorLast = nullptr;
        DebugLinkFixture::TearDown();
    }

    DebugClient m_client;
    bool m_testRun = false;
    bool m_dialogsOff = false;
};

} // namespace

TEST_F(DebugErrorTest, TheErrorWaitsInTheBreakLoopUntilThePeerGoesOn)
{
    struct Case {
        const char* name;
        bool abort;
        uint32_t command; // what the peer sends after reading the error
        std::string payload;
    };
    const Case cases[] = {
        {"run", false, DEBUG_CMD_RUN, ""},
        {"step", false, DEBUG_CMD_STEP, DebugWire_Le32(1)},
        {"run after a fatal error", true, DEBUG_CMD_RUN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ErrorAborting = false;
        g_PendingRoomChange = -1;
        g_DebugLink.stepMode = 2; // a step left over from before: the error is no step stop
        PausedView first, second;
        std::thread peer([&] {
            for (int i = 0; i < 400 && !first.paused; i++) {
                first = AskPaused(m_client);
                if (!first.ok)
                    break;
                if (!first.paused)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            second = AskPaused(m_client);
            m_client.Send(c.command, c.payload);
            if (!first.paused)
                m_client.Send(DEBUG_CMD_RUN); // never leave the main thread held
        });
        Error_Report("line one\nline\ttwo", c.abort);
        peer.join();

        ASSERT_TRUE(first.ok && first.paused);
        EXPECT_EQ(first.error, "\r\n" + std::string(43, '_') + "\r\nline one\r\nline       two")
            << "the dialog's text";
        EXPECT_TRUE(second.ok && second.paused);
        EXPECT_EQ(second.error, "") << "sent once";
        EXPECT_FALSE(Debug_Paused());
        EXPECT_EQ(g_DebugLink.errorText, nullptr);
        // Going on is the dialog's "ignore": only a fatal error still ends the run.
        EXPECT_EQ(g_ErrorAborting, c.abort);
        EXPECT_EQ(g_PendingRoomChange, c.abort ? ROOM_CHANGE_END_GAME : -1);
        ASSERT_NE(g_ErrorLast, nullptr);
        EXPECT_STREQ(g_ErrorLast->text, "line one\nline\ttwo");
        EXPECT_EQ(g_DebugLink.stepMode, c.command == DEBUG_CMD_STEP ? 1 : -1);
        g_DebugLink.stepMode = -1;
        DebugLink_UpdateStepChecks();
    }
}
