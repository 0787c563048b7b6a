// The command-line joiner and parser: tokens, the option table, per-parse resets and the trailing game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "physics_world/physics_assert.h"
#include "physics_world/physics_world_setup.h"
#include "runner/command_line.h"
#include "runner/frame_tick.h"
#include "runner/process_entry.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/vm_state.h"

namespace {

// The parser writes its results to process-wide globals, so a value left by one test would be seen
// by the next. The fixture puts those globals back on both sides of a test: SetUp covers whatever
// ran earlier, TearDown whatever runs later.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // Releases the strings the last parse stored. Reset only assigns plain values, so it
        // cannot do this part.
        CommandLine_FreeAll();
        Reset();
    }
    static void Reset()
    {
        // Covers globals that an option can change and that the next parse is not relied on to
        // restore. The fields a parse puts back by itself, such as noAudio or the overlay flags,
        // are left out and have their own test below.
        g_ErrorDialogsOff = false;
        g_HeadlessMode = false;
        g_TestRunMode = false;
        g_SteamMode = false;
        g_SleepMargin = 0;
        // On is the starting state here, because -headless switches the collector off.
        g_GCSettings.autoCollect = true;
        g_VMTrace = false;
        g_LaunchOptions.gpuQuirk = false;
        g_LaunchOptions.networkDebug = false;
        g_LaunchOptions.profileDumpCount = 0;
        // The row that expects no handler without -debug holds only if the handler installed by an
        // earlier -debug row is removed.
        g_PhysicsAssertHook = nullptr;
    }
    static std::string Text(const char* s) { return s ? s : "<null>"; }
    // Copies the current tokens into strings of its own, so a comparison does not depend on the
    // parser's storage. Only the first count items are read.
    static std::vector<std::string> Tokens()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < g_Parameters.count; i++)
            out.push_back(g_Parameters.items[i]);
        return out;
    }
};

// Joins the arguments as the process entry would receive them. The list is taken by value because
// the program name is inserted in front of it.
std::string JoinOf(std::vector<const char*> args)
{
    // The joiner leaves out the first argument, so without this entry the first real argument
    // would be lost. With an empty list only the appended game remains.
    args.insert(args.begin(), "vantrel");
    char* joined = CommandLine_Join(static_cast<int>(args.size()), args.data());
    std::string text = joined;
    // The joined text belongs to the caller and comes from the memory manager, so it goes back
    // there, after the copy was taken.
    MemoryManager::Free(joined);
    return text;
}

TEST_F(CommandLineTest, JoinQuotesBlankArgumentsAndAppendsTheGame)
{
    EXPECT_EQ(JoinOf({}), "-game game.unx");
    EXPECT_EQ(JoinOf({"-noaudio", "a b", "c\td"}), "-noaudio \"a b\" \"c\td\" -game game.unx");
    // An argument of any length arrives whole.
    std::string longArg(20000, 'x');
    EXPECT_EQ(JoinOf({longArg.c_str()}), longArg + " -game game.unx");
    // A '"' is doubled, so the quoting state is closed again after it; only a blank or a tab quotes.
    EXPECT_EQ(JoinOf({"a\"b", "\"", "x \"y"}), "a\"\"b \"\" \"x \"\"y\" -game game.unx");
    char* restart = CommandLine_ForGame("other game.unx");
    // The game name is quoted so that its blank does not split it when the next pass parses the
    // line.
    EXPECT_STREQ(restart, "-game \"other game.unx\"");
    MemoryManager::Free(restart);
}

// Each argument comes back as one token (less its '"'), and the appended game is always the last
// option: an unmatched '"' must not swallow it.
TEST_F(CommandLineTest, JoinedArgumentsParseBackWithTheAppendedGame)
{
    // The argument x"y.unx is joined as x""y.unx; the two quotes open and close again, which gives
    // the token xy.unx. The argument a "b c" d is joined as "a ""b c"" d"; each doubled quote
    // closes and reopens at once, so all the blanks stay inside quotes and one token comes back.
    const struct {
        std::vector<const char*> args;
        std::vector<std::string> tokens;
    } cases[] = {
        {{"-game", "x\"y.unx"}, {"-game", "xy.unx", "-game", "game.unx"}},
        {{"\""}, {"", "-game", "game.unx"}},
        {{"say \"hi", "-noaudio"}, {"say hi", "-noaudio", "-game", "game.unx"}},
        {{"\"\"\"", "a b"}, {"", "a b", "-game", "game.unx"}},
        {{"tab\t\"q\"\"end"}, {"tab\tqend", "-game", "game.unx"}},
        // Quotes in pairs around a blank: still one argument, not split at the inner blank.
        {{"a \"b c\" d", "-noaudio"}, {"a b c d", "-noaudio", "-game", "game.unx"}},
        {{"x\"y\"z"}, {"xyz", "-game", "game.unx"}},
    };
    for (const auto& c : cases) {
        ParseCommandLine(JoinOf(c.args).c_str());
        EXPECT_EQ(Tokens(), c.tokens) << JoinOf(c.args);
        EXPECT_STREQ(g_GameFileName, "game.unx") << JoinOf(c.args);
    }
}

TEST_F(CommandLineTest, TokenizerDropsQuotesAndSplitsOnControlBytes)
{
    // A control byte ends a token just as a blank does, hence plain and xqr. The bytes C3 and A9
    // are above 7F and negative where char is signed, yet they must count as text, or the last
    // word would be split.
    ParseCommandLine("  \"a b\"\tplain\x01x\"q\"\"\"r \xC3\xA9t\xC3\xA9 -game game.unx");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"a b", "plain", "xqr", "\xC3\xA9t\xC3\xA9", "-game", "game.unx"}));
    ParseCommandLine(JoinOf({"a b"}).c_str());
    ASSERT_EQ(g_Parameters.count, 3);
    // The length is 3, so the terminator follows the b directly and neither quote was stored.
    EXPECT_EQ(std::strlen(g_Parameters.items[0]), 3u);
    // Recounted from 0 on each parse; null and empty texts only reset.
    ParseCommandLine(nullptr);
    EXPECT_EQ(g_Parameters.count, 0);
    ParseCommandLine("");
    EXPECT_EQ(g_Parameters.count, 0);
}

// One row of the option table. The check is a plain function pointer, so its lambda cannot capture
// anything and reads the globals; the description only appears in the failure message.
struct OptionCase {
    const char* line;
    const char* what;
    bool (*check)();
};

// Rows that only say "accepted" count tokens, with -game and its name included: -vmtrace -game g
// gives 3. Overlay flags add up: -debug alone gives 2, and -audiodebug adds 16 for a total of 18.
// Options stand before -game because, as the second row shows, -debug after it has no effect.
const OptionCase kOptionCases[] = {
    {"-debug -game g", "frame-rate overlay and the physics assertion handler",
     [] { return g_DebugOverlayFlags == 2 && g_PhysicsAssertHook != nullptr; }},
    {"-game g -debug -game g", "-debug after -game does nothing",
     [] { return g_DebugOverlayFlags == 0 && g_PhysicsAssertHook == nullptr; }},
    {"-game g", "no physics assertion handler without -debug", [] { return g_PhysicsAssertHook == nullptr; }},
    {"-trace -game g", "the script trace on", [] { return g_VMTrace; }},
    {"-vmtrace -game g", "accepted", [] { return g_Parameters.count == 3; }},
    {"-ext -game g", "extension calls off", [] { return !g_LaunchOptions.extensionCalls; }},
    {"-noerrors -game g", "error dialogs off", [] { return g_ErrorDialogsOff; }},
    {"-oldexec -game g", "code execution off", [] { return !g_CodeRunEnabled; }},
    {"-noaudio -game g", "audio off", [] { return g_LaunchOptions.noAudio; }},
    {"-inawindow -game g", "windowed", [] { return g_InAWindow; }},
    {"-minidump -fullminidump -outputdebugstring -game g", "accepted", [] { return g_Parameters.count == 5; }},
    {"-minidumpdir d1 -game g", "stored", [] { return std::strcmp(g_LaunchOptions.minidumpDir, "d1") == 0; }},
    {"-game first -game g", "last -game wins", [] { return std::strcmp(g_GameFileName, "g") == 0; }},
    {"-exit next.unx -game g", "next game", [] { return std::strcmp(g_LaunchOptions.exitGame, "next.unx") == 0; }},
    {"-dir d2 -game g", "stored", [] { return std::strcmp(g_LaunchOptions.dir, "d2") == 0; }},
    {"-zydebugpath z -game g", "stored", [] { return std::strcmp(g_LaunchOptions.zydebugPath, "z") == 0; }},
    {"-record r.rec -game g", "record",
        [] { return g_LaunchOptions.record && std::strcmp(g_LaunchOptions.inputFile, "r.rec") == 0; }},
    {"-steam -game g", "steam", [] { return g_SteamMode; }},
    {"-software -vanillaGFX -game g", "accepted", [] { return g_Parameters.count == 4; }},
    {"-software -game g", "accepted, the clear stays the GL clear", [] { return !Graphics_GetSoftwareClear(); }},
    {"-vanillaGFX -game g", "no drawing clear", [] { return !Graphics_GetSoftwareClear(); }},
    {"-intel -game g", "GPU quirk", [] { return g_LaunchOptions.gpuQuirk; }},
    {"-debug -audiodebug -game g", "audio overlay bit added", [] { return g_DebugOverlayFlags == 18; }},
    {"-networkdebug -game g", "network debug", [] { return g_LaunchOptions.networkDebug; }},
    {"-playback p.rec -game g", "playback",
        [] { return g_LaunchOptions.playback && std::strcmp(g_LaunchOptions.inputFile, "p.rec") == 0; }},
    {"-output o -game g", "stored", [] { return std::strcmp(g_LaunchOptions.output, "o") == 0; }},
    {"-debugoutput -noaudio -game g", "the next token is the argument",
        [] { return !g_LaunchOptions.noAudio && std::strcmp(g_LaunchOptions.debugOutput, "-noaudio") == 0; }},
    {"-headless -game g", "headless, collector off", [] { return g_HeadlessMode && !g_GCSettings.autoCollect; }},
    {"-profiledump f.txt 12 -game g", "file and count",
        [] { return std::strcmp(g_LaunchOptions.profileDumpFile, "f.txt") == 0 && g_LaunchOptions.profileDumpCount == 12; }},
    {"-profiledump f.txt -game g", "trailing: empty count",
        [] { return std::strcmp(g_LaunchOptions.profileDumpFile, "f.txt") == 0 && g_LaunchOptions.profileDumpCount == 0
                    && std::strcmp(g_GameFileName, "g") == 0; }},
    {"-sleepmargin 7 -game g", "sleep margin", [] { return g_SleepMargin == 7; }},
    {"-multivb -novb -compresstextures -manualvsync -nodirectinput -game g", "accepted",
        [] { return g_Parameters.count == 7; }},
    {"-runTest -game g", "accepted, error dialogs stay as they were",
        [] { return !g_TestRunMode && !g_ErrorDialogsOff && g_Parameters.count == 3; }},
    {"-bogus -noaudio -game g", "unknown skipped, next parsed", [] { return g_LaunchOptions.noAudio; }},
    // The appended game pair is never an option's argument.
    {"-debugoutput -game game.unx", "trailing option",
        [] { return std::strcmp(g_LaunchOptions.debugOutput, "") == 0 && std::strcmp(g_GameFileName, "game.unx") == 0; }},
    {"-exit -game game.unx", "trailing -exit",
        [] { return std::strcmp(g_LaunchOptions.exitGame, "") == 0 && std::strcmp(g_GameFileName, "game.unx") == 0; }},
    {"-minidumpdir", "option at the very end", [] { return std::strcmp(g_LaunchOptions.minidumpDir, "") == 0; }},
};

TEST_F(CommandLineTest, OptionTable)
{
    // An expectation rather than an assertion is used inside, so one failing row does not hide the
    // rows after it.
    for (const OptionCase& c : kOptionCases) {
        ParseCommandLine(c.line);
        EXPECT_TRUE(c.check()) << c.line << ": " << c.what;
        // Must come after the check, which still reads the stored strings. The reset that follows
        // keeps the rows independent: the -runTest row expects error dialogs to be on, which the
        // earlier -noerrors row turned off.
        CommandLine_FreeAll();
        Reset();
    }
}

TEST_F(CommandLineTest, EveryParseResetsItsPerParseFields)
{
    // Neither CommandLine_FreeAll nor Reset runs between the two parses, so the second parse alone
    // has to bring the defaults back.
    ParseCommandLine("-debug -ext -record r -oldexec -noaudio -inawindow -game g");
    // Proves that the values did change; otherwise the checks after the second parse could pass
    // without any reset.
    ASSERT_TRUE(g_LaunchOptions.noAudio && g_InAWindow && !g_CodeRunEnabled && g_LaunchOptions.record);
    ParseCommandLine("-game g");
    EXPECT_TRUE(g_LaunchOptions.extensionCalls);
    EXPECT_FALSE(g_LaunchOptions.record);
    EXPECT_FALSE(g_LaunchOptions.playback);
    EXPECT_TRUE(g_CodeRunEnabled);
    EXPECT_FALSE(g_LaunchOptions.noAudio);
    EXPECT_FALSE(g_InAWindow);
    EXPECT_EQ(g_DebugOverlayFlags, 0u);
    // Other fields keep their values across parses.
    EXPECT_STREQ(g_LaunchOptions.inputFile, "r");
}

TEST_F(CommandLineTest, RepeatedOptionReplacesItsEarlierCopy)
{
    // Taken before the parse, so that everything the parse allocates counts towards the
    // difference.
    MemoryStats before = MemoryManager::GetStats();
    ParseCommandLine("-output first -output second -game g");
    EXPECT_STREQ(g_LaunchOptions.output, "second");
    CommandLine_FreeAll();
    // If the second -output dropped the pointer to "first" without freeing it, the count would end
    // one block too high.
    EXPECT_EQ(MemoryManager::GetStats().blockCount, before.blockCount);
}

TEST_F(CommandLineTest, ExitBuildsTheNextPassCommandLine)
{
    const char* const argv[] = {"vantrel"};
    // Only the program name is passed, so the first pass starts with the line -game game.unx. The
    // text is a memory manager block, as the final free needs.
    g_Launch.commandLine = CommandLine_Join(1, argv);
    g_Launch.restart = false;
    ParseCommandLine("-exit \"my game.unx\" -game game.unx");
    Runner_PrepareRestart();
    EXPECT_TRUE(g_Launch.restart);
    EXPECT_STREQ(g_Launch.commandLine, "-game \"my game.unx\"");
    // The request is used up once it has become a command line; were it kept, the next pass would
    // ask for another restart.
    EXPECT_EQ(g_LaunchOptions.exitGame, nullptr);
    ParseCommandLine(g_Launch.commandLine);
    EXPECT_STREQ(g_GameFileName, "my game.unx");
    // "-exit" naming the running game itself: one more pass of it, whose command line names no game to
    // change to, so the process ends with that pass.
    ParseCommandLine("-game game.unx -exit game.unx");
    Runner_PrepareRestart();
    ASSERT_TRUE(g_Launch.restart);
    EXPECT_STREQ(g_Launch.commandLine, "-game \"game.unx\"");
    ParseCommandLine(g_Launch.commandLine);
    EXPECT_STREQ(g_GameFileName, "game.unx");
    EXPECT_EQ(g_LaunchOptions.exitGame, nullptr);
    // Cleared by hand, so the check after the call cannot see the true left by the pass before.
    g_Launch.restart = false;
    Runner_PrepareRestart();
    EXPECT_FALSE(g_Launch.restart) << "the second pass is the last";
    // A quote cannot reach the name (each one toggles quoting and is dropped), so no "-exit" can ride
    // into the next pass's command line.
    ParseCommandLine("-exit \"a\\\" -exit \\\"b\" -game g");
    // As every quote toggles and a backslash is ordinary text, the tokens are -exit, a\, -exit,
    // \b, -game and g. The assertion also keeps a null pointer away from strchr.
    ASSERT_NE(g_LaunchOptions.exitGame, nullptr);
    EXPECT_EQ(std::strchr(g_LaunchOptions.exitGame, '"'), nullptr);
    Runner_PrepareRestart();
    ParseCommandLine(g_Launch.commandLine);
    // Parsing the rebuilt line finds no further -exit, so the chain of passes ends here.
    EXPECT_EQ(g_LaunchOptions.exitGame, nullptr);
    // No "-exit", or an empty one: no further pass.
    g_Launch.restart = false;
    // The appended game pair is not taken as the argument, so the exit name is empty rather than
    // null, and an empty name must not start a pass either.
    ParseCommandLine("-exit -game game.unx");
    Runner_PrepareRestart();
    EXPECT_FALSE(g_Launch.restart);
    MemoryManager::Free(g_Launch.commandLine);
    // The global outlives this test, so it must not keep pointing at the freed block.
    g_Launch.commandLine = nullptr;
}

} // namespace
