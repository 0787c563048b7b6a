// Log, start-up and error-stream consoles, and ShowMessage without a dialog window.
#include "core/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

// What the log console printed from a static initialiser, read back through a file on fd 1.
static std::string PrintedBeforeMain()
{
    // Text already buffered is flushed to the real stdout first, otherwise it would end up in the
    // temporary file.
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(file), STDOUT_FILENO);
    g_pLogConsole->Output("%d items\n", 3);
    // The flush must come before descriptor 1 is restored: the text may still sit in the stdio
    // buffer and would then miss the file.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::rewind(file);
    char buffer[64] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    return std::string(buffer, n);
}
// Runs during static initialisation, so g_pLogConsole has to be usable before main starts. The
// test below compares the stored text.
static const std::string g_printedBeforeMain = PrintedBeforeMain();

TEST(Console, LogConsolePrintsExactlyTheFormattedText)
{
    testing::internal::CaptureStdout();
    g_pLogConsole->Output("%d items\n", 3);
    g_pReleaseConsole->Output("%s|%5.2f|%c\n", "a", 1.5, 'z');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "3 items\na| 1.50|z\n");
    EXPECT_EQ(g_printedBeforeMain, "3 items\n");
    EXPECT_TRUE(g_pLogConsole->IsOpen());
}

TEST(Console, StartupConsoleIsSilentUntilSwitched)
{
    testing::internal::CaptureStdout();
    // Not formatted at all while silent: the bad pointer is never read.
    g_pStartupConsole->Output("%s\n", reinterpret_cast<const char*>(16));
    g_pStartupConsole->Output("Create Window\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Nothing in these tests switches the output off again, so the silent checks have to come
    // first.
    Console_EnableStartupOutput();
    testing::internal::CaptureStdout();
    g_pStartupConsole->Output("%d items\n", 3);
    g_pLogConsole->Output("%d items\n", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "3 items\n3 items\n");
}

TEST(Console, ShowMessageWithoutADialogLogsTheText)
{
    testing::internal::CaptureStdout();
    ShowMessage("x");
    // A percent sign in the message must come through as plain text, which fails if the message
    // itself is used as a format string.
    ShowMessage("100% sure");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ShowMessage: x\nShowMessage: 100% sure\n");
}

TEST(ErrStreamConsole, CutsOnePieceAt16383Characters)
{
    TErrStreamConsole console;
    EXPECT_EQ(console.capacity, 102400u);
    EXPECT_STREQ(console.text, "");
    std::string piece(20000, 'q');
    // Index 16382 holds the last of the 16383 characters kept, so finding the E there shows that
    // the cut is neither early nor late.
    piece[16382] = 'E';
    console.Output("%s", piece.c_str());
    EXPECT_EQ(std::strlen(console.text), 16383u);
    EXPECT_EQ(console.text[16382], 'E');
    // The next piece is appended directly after the cut one.
    console.Output("%s-%d", "tail", 7);
    EXPECT_EQ(std::string(console.text + 16383), "tail-7");
}

// Brings the collected text to exactly the given length, which must not be below the current one
// or the subtraction wraps. Pieces of 10000 stay under the cut for a single piece: 102390 is
// reached with ten of them and a rest of 2390.
static void FillTo(TErrStreamConsole& console, size_t length)
{
    std::string piece(10000, 'a');
    while (std::strlen(console.text) + piece.size() <= length)
        console.Output("%s", piece.c_str());
    size_t rest = length - std::strlen(console.text);
    console.Output("%s", std::string(rest, 'b').c_str());
}

TEST(ErrStreamConsole, GrowsOnlyWhenTheNextPieceWouldNotFit)
{
    struct Case {
        size_t collected;
        uint32_t capacityAfter;
    };
    // Ten more characters after 102390 make 102400, leaving no room for the NUL, so the buffer
    // grows by 1034. After 102387 they make 102397, which fits with its NUL.
    for (Case c : {Case{102390, 103434}, Case{102387, 102400}}) {
        TErrStreamConsole console;
        FillTo(console, c.collected);
        ASSERT_EQ(std::strlen(console.text), c.collected);
        EXPECT_EQ(console.capacity, 102400u);
        console.Output("%s", "0123456789");
        EXPECT_EQ(console.capacity, c.capacityAfter) << c.collected;
        EXPECT_EQ(std::strlen(console.text), c.collected + 10);
        EXPECT_EQ(std::string(console.text + c.collected), "0123456789");
        // The start of the text must survive the growth as well as the newly added end.
        EXPECT_EQ(console.text[0], 'a');
    }
}
