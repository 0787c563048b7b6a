// The error reporter: error_last and error_occurred, the aborting end of the run, the dialog text.
#include <gtest/gtest.h>

#include <string>

#include "core/memory_manager.h"
#include "platform/input_state.h"
#include "runner/run_state.h"
#include "debugger/error_report.h"
#include "script/runtime_error.h"
#include "support/script_values.h"

namespace {

// The reporter keeps its state in process globals, so they are reset both before and after each
// test. An abort flag left set would turn the reports of the next test into no-ops.
class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // Reset clears flags only. The last record is a counted reference, so it is given back
        // separately, and the pointer is then nulled so that the next test does not start with a
        // released record.
        Reset();
        if (g_ErrorLast)
            RefString_Release(g_ErrorLast);
        g_ErrorLast = nullptr;
    }
    static void Reset()
    {
        g_ErrorAborting = false;
        g_ErrorOccurred = false;
        g_ErrorCatching = false;
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        // In this mode a plain report neither aborts nor asks for an answer, even though dialogs
        // are left on below.
        g_TestRunMode = true;
        g_ErrorDialogsOff = false;
        g_OptionAbortOnError = false;
    }
    static std::string Report(const char* text, bool abort)
    {
        ::testing::internal::CaptureStdout();
        Error_Report(text, abort);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ErrorReport, RecordsAndLogsWithoutEndingTheRun)
{
    // The key is held down beforehand so that the check further on can show that a report clears
    // the input.
    g_Input.frame.keyDown[65] = true;
    EXPECT_EQ(Report("first", false), "ERROR!!! :: first\n");
    ASSERT_NE(g_ErrorLast, nullptr);
    EXPECT_STREQ(g_ErrorLast->text, "first");
    EXPECT_EQ(g_ErrorLast->count, 1);
    EXPECT_EQ(g_ErrorLast->length, 5);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_NONE);
    EXPECT_FALSE(g_Input.frame.keyDown[65]);

    // A script still holding the old record keeps it; the reporter gets a new one.
    RefString* held = g_ErrorLast;
    // The second reference is what keeps the old record readable. The next report drops the
    // reporter's own, taking the count from 2 to 1; without this line held would dangle.
    RefString_AddRef(held);
    Report("second", false);
    EXPECT_NE(g_ErrorLast, held);
    EXPECT_STREQ(g_ErrorLast->text, "second");
    EXPECT_EQ(held->count, 1);
    EXPECT_STREQ(held->text, "first");
    RefString_Release(held);
}

TEST_F(ErrorReport, AbortEndsTheRunAndLaterReportsDoNothing)
{
    Report("fatal", true);
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_END_GAME);
    // Cleared by hand: if it is still false afterwards, the later report returned before recording
    // anything.
    g_ErrorOccurred = false;
    EXPECT_EQ(Report("later", false), "");
    EXPECT_STREQ(g_ErrorLast->text, "fatal");
    EXPECT_FALSE(g_ErrorOccurred);
}

TEST_F(ErrorReport, OptionsAbortFlagAndCatching)
{
    // The abort argument below is false, so the abort can come only from the option. Catching
    // silences the log line, yet the text is still recorded.
    g_OptionAbortOnError = true;
    g_ErrorCatching = true;
    EXPECT_EQ(Report("quiet", false), "");
    EXPECT_STREQ(g_ErrorLast->text, "quiet");
    EXPECT_TRUE(g_ErrorAborting);
}

TEST_F(ErrorReport, DialogsOffAndTheUnshowableDialog)
{
    g_TestRunMode = false;
    g_ErrorDialogsOff = true;
    Report("no dialog", false);
    EXPECT_FALSE(g_ErrorAborting);
    // With dialogs on and no window to show one, the answer is "Abort".
    g_ErrorDialogsOff = false;
    Report("dialog", false);
    EXPECT_TRUE(g_ErrorAborting);
}

TEST(ErrorDialog, TextLayout)
{
    // Two line feeds in a row collapse into one break, CR LF and LF CR each count as one break,
    // and a tab after one character becomes seven spaces.
    const struct {
        const char* text;
        const char* body;
    } rows[] = {
        {"a\n\nb\tc", "a\r\nb       c"},
        {"x\r\ny\n\rz", "x\r\ny\r\nz"},
        {"one\n", "one\r\n"},
        {"", ""},
    };
    const std::string head = "\r\n" + std::string(43, '_') + "\r\n";
    for (const auto& row : rows) {
        // The caller owns the returned buffer and must free it through the memory manager.
        char* text = Error_FormatDialogText(row.text);
        EXPECT_EQ(text, head + row.body);
        MemoryManager::Free(text);
    }
}

TEST(RaiseError, CatchingOnlySetsTheFlag)
{
    CatchingScope catching;
    // Not even formatted: a bad %s argument would crash if it were.
    RaiseError("%s", reinterpret_cast<const char*>(1));
    EXPECT_TRUE(g_ErrorFlag);
}

TEST(RaiseError, MessageIsCutAt1023Characters)
{
    // With the "!" the full message would be 3,001 characters, so the cut removes the "!" as well.
    std::string longText(3000, 'm');
    std::string message = Raised([&] { RaiseError("%s!", longText.c_str()); });
    EXPECT_EQ(message, std::string(1023, 'm'));
    EXPECT_EQ(Raised([] { RaiseErrorText("100% literal %s"); }), "100% literal %s");
}

} // namespace
