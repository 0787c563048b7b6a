// RunnerLoadGame: bundle and save-area paths, its start-up lines, options.ini, the debug-info file,
// and the exits for a missing name or file.
#include "support/game_load_fixture.h"

#include "core/memory_manager.h"
#include "data/ini_file.h"
#include "os/load_save.h"
#include "physics_world/physics_assert.h"
#include "physics_world/physics_world_setup.h"
#include "platform/platform_hooks.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runner/game_file.h"
#include "script/code_tables.h"
#include "vm/vm_exec.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// g_GameFileName must be a MemoryManager block, since this helper and TearDown() both free it.
// RunnerLoadGame() replaces the name with the full path, so a test that loads more than once sets
// it before each load.
void SetGameName(const std::string& name)
{
    MemoryManager::Free(g_GameFileName);
    g_GameFileName = static_cast<char*>(MemoryManager::Alloc(name.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(g_GameFileName, name.c_str(), name.size() + 1);
}

} // namespace

class RunnerLoadGameTest : public GameLoadTest {
protected:
    // Points the bundle prefix at an assets directory inside the test's own temporary directory
    // and clears the save prefix. The small game is built in memory only. Each test writes it to
    // the place it wants searched, or leaves it out.
    void SetUp() override
    {
        GameLoadTest::SetUp();
        LoadSave_SetBundlePrefix((m_dir.Path() + "/assets/").c_str());
        SavePrePend_Set("");
        std::string mkdir = m_dir.Path() + "/assets";
        ASSERT_EQ(::mkdir(mkdir.c_str(), 0755), 0);
        GDWriter w = Begin();
        GD_WriteStrings(w);
        m_game = GD_Finish(w);
    }
    // The file is released before its name, and the pointer is set to null so that the next
    // SetGameName() does not free the same block twice. The bundle prefix is cleared because it
    // names this test's temporary directory.
    void TearDown() override
    {
        GameFile_Release();
        MemoryManager::Free(g_GameFileName);
        g_GameFileName = nullptr;
        LoadSave_SetBundlePrefix("");
        GameLoadTest::TearDown();
    }
    // Returns what the load printed. EXPECT_EQ is used because an ASSERT cannot return from a
    // function with a result, and the capture has to be ended even when the load fails.
    std::string Run()
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunnerLoadGame(), 0);
        return testing::internal::GetCapturedStdout();
    }
    TempDir m_dir;
    std::vector<uint8_t> m_game;
};

TEST_F(RunnerLoadGameTest, ABundleFileIsReadWithItsStartupLines)
{
    std::string path = m_dir.Path() + "/assets/game.unx";
    ASSERT_TRUE(GD_SaveFile(m_game, path));
    SetGameName("game.unx");
    std::string out = Run();
    // The whole text is compared, so the order of steps is fixed too: the path is settled,
    // options.ini is looked for, and only then is the game file read. There is no options.ini
    // here, so no loading line follows the check.
    std::string expected = "RunnerLoadGame: game.unx\nRunnerLoadGame() - " + path
                           + "\nZyG Game launching. Game file: " + path + "\nChecking if INIFile exists at "
                           + m_dir.Path() + "/assets/options.ini\nReading File " + path + "\nLoaded File " + path + "("
                           + std::to_string(m_game.size()) + ")\nIFF wad found\n";
    EXPECT_EQ(out, expected);
    // The short name set above has been replaced by the full path.
    EXPECT_STREQ(g_GameFileName, path.c_str());
    // An assertion, because the memcmp below reads m_game.size() bytes from the loaded file.
    ASSERT_EQ(g_GameFileSize, static_cast<int64_t>(m_game.size()));
    EXPECT_EQ(std::memcmp(g_GameFileData, m_game.data(), m_game.size()), 0);
}

TEST_F(RunnerLoadGameTest, ANameOutsideTheBundleIsReadFromTheSaveArea)
{
    std::string path = m_dir.Path() + "/save/game.unx";
    ASSERT_EQ(::mkdir((m_dir.Path() + "/save").c_str(), 0755), 0);
    ASSERT_TRUE(GD_SaveFile(m_game, path));
    // Nothing was written to the assets directory, so the name can only be found under this save
    // prefix.
    SavePrePend_Set((m_dir.Path() + "/save/").c_str());
    SetGameName("GAME.unx"); // the save area is lower-cased
    std::string out = Run();
    EXPECT_NE(out.find("RunnerLoadGame() - " + path + "\n"), std::string::npos) << out;
    EXPECT_EQ(g_GameFileSize, static_cast<int64_t>(m_game.size()));
}

TEST_F(RunnerLoadGameTest, TheLinuxSectionOfOptionsIni)
{
    ASSERT_TRUE(GD_SaveFile(m_game, m_dir.Path() + "/assets/game.unx"));
    // Both words and numbers are accepted as flags: "False" and "0" are off, "True" and the
    // non-zero "7" are on.
    std::string ini = GD_OptionsIni({{"Linux",
                                      {{"DisplayName", "Vantrel Deluxe"},
                                       {"OrientLandscape", "False"},
                                       {"OrientLandscapeFlipped", "0"},
                                       {"OrientPortrait", "7"},
                                       {"OrientPortraitFlipped", "True"}}}});
    std::vector<uint8_t> bytes(ini.begin(), ini.end());
    ASSERT_TRUE(GD_SaveFile(bytes, m_dir.Path() + "/assets/options.ini"));
    SetGameName("game.unx");
    std::string out = Run();
    EXPECT_NE(out.find("INIFile " + m_dir.Path() + "/assets/options.ini Exists, loading....\n"), std::string::npos);
    EXPECT_NE(out.find("INI DisplayName=Vantrel Deluxe\n"), std::string::npos) << out;
    // The slots do not follow the order of the keys above. The keys read off, off, on, on, while
    // the slots read off, on, off, on.
    const bool* o = Window_AllowedOrientations();
    EXPECT_FALSE(o[0]);
    EXPECT_TRUE(o[1]);
    EXPECT_FALSE(o[2]);
    EXPECT_TRUE(o[3]);
    // The platform receives the same four flags in slot order.
    EXPECT_STREQ(PlatformHooks_LastCall(), "Platform_SetOrientations(0, 1, 0, 1)");
    EXPECT_STREQ(g_IniDisplayName, "Vantrel Deluxe");
}

// "Debug" and "Trace" against what the command line set before the load: "Debug" non-zero does what
// "-debug" does (frame-rate overlay and the physics assertion handler), "Trace" sets the trace either way.
TEST_F(RunnerLoadGameTest, DebugAndTraceKeysOfOptionsIni)
{
    ASSERT_TRUE(GD_SaveFile(m_game, m_dir.Path() + "/assets/game.unx"));
    // A non-zero "Debug" replaces the overlay flags instead of adding to them: 16 becomes 2, not
    // 18. "Debug" at 0 leaves them at 16 and installs no handler. A key that is absent changes
    // nothing, so the last row keeps both 16 and the trace.
    const struct {
        std::vector<std::pair<std::string, std::string>> keys;
        uint32_t overlayBefore;
        bool traceBefore;
        uint32_t overlay;
        bool trace;
        bool assertHandler;
    } cases[] = {
        {{{"Debug", "0"}, {"Trace", "0"}}, 16, true, 16, false, false},
        {{{"Debug", "1"}}, 16, false, 2, false, true},
        {{{"Debug", "7"}, {"Trace", "1"}}, 0, false, 2, true, true},
        {{{"Trace", "0"}}, 2, true, 2, false, false},
        {{{"DisplayName", "x"}}, 16, true, 16, true, false},
    };
    for (const auto& c : cases) {
        std::string ini = GD_OptionsIni({{"Linux", c.keys}});
        std::vector<uint8_t> bytes(ini.begin(), ini.end());
        ASSERT_TRUE(GD_SaveFile(bytes, m_dir.Path() + "/assets/options.ini"));
        SetGameName("game.unx");
        // These values stand for what the command line left behind and must be in place before the
        // load. The handler is cleared so that one installed by an earlier row is not counted for
        // this one.
        g_DebugOverlayFlags = c.overlayBefore;
        g_VMTrace = c.traceBefore;
        g_PhysicsAssertHook = nullptr;
        Run();
        EXPECT_EQ(g_DebugOverlayFlags, c.overlay) << ini;
        EXPECT_EQ(g_VMTrace, c.trace) << ini;
        EXPECT_EQ(g_PhysicsAssertHook != nullptr, c.assertHandler) << ini;
        // Each row loads the game again, so the file of this row is released first.
        GameFile_Release();
    }
    // These three are globals that the fixture's TearDown() does not reset.
    g_PhysicsAssertHook = nullptr;
    g_DebugOverlayFlags = 0;
    g_VMTrace = false;
}

TEST_F(RunnerLoadGameTest, OptionsIniDefinesTheVirtualKeys)
{
    ASSERT_TRUE(GD_SaveFile(m_game, m_dir.Path() + "/assets/game.unx"));
    // One button is declared, so only slot 0 is filled and slot 1 keeps its flags at 0. The right
    // edge is X + W = 5 + 10 = 15, and the KEY text "A" is stored as its character code 65.
    std::string ini = GD_OptionsIni({{"IO_VIRTUAL_BUTTONS", {{"NUM_BUTTONS", "1"}}},
        {"IO_BUTTON_0", {{"X", "5"}, {"W", "10"}, {"KEY", "A"}}}});
    std::vector<uint8_t> bytes(ini.begin(), ini.end());
    ASSERT_TRUE(GD_SaveFile(bytes, m_dir.Path() + "/assets/options.ini"));
    SetGameName("game.unx");
    Run();
    EXPECT_EQ(VirtualKeyTable[0].flags, VIRTUAL_KEY_IN_USE);
    EXPECT_EQ(VirtualKeyTable[0].key, 65);
    EXPECT_EQ(VirtualKeyTable[0].right, 15);
    EXPECT_EQ(VirtualKeyTable[1].flags, 0);
    // The key table is global and not part of the fixture's cleanup, so the test ends it itself.
    VirtualKeys_End();
}

// Only a dot in the file name counts, and only the last one: "game.v2.unx" keeps ".v2". In
// "a.b/game" the dot belongs to the directory, so there is no extension to replace and the result
// is null.
TEST_F(RunnerLoadGameTest, DebugInfoPathReplacesTheFileNamesLastDot)
{
    const struct {
        const char* path;
        const char* want;
    } cases[] = {{"assets/game.unx", "assets/game.zydebug"},
                 {"a.b/game.v2.unx", "a.b/game.v2.zydebug"},
                 {"a.b/game", nullptr},
                 {"game", nullptr}};
    for (const auto& c : cases) {
        char* got = GameFile_DebugInfoPath(c.path);
        if (c.want)
            EXPECT_STREQ(got, c.want) << c.path;
        else
            EXPECT_EQ(got, nullptr) << c.path;
        // The caller owns the returned text. The null results go through the same call.
        MemoryManager::Free(got);
    }
}

TEST_F(RunnerLoadGameTest, DebugInfoEntriesAreLookedUpOnlyInsideTheirTables)
{
    ASSERT_TRUE(GD_SaveFile(m_game, m_dir.Path() + "/assets/game.unx"));
    GDDebugInfo d;
    // A lookup takes two steps. Index 0 gives position 1, whose offset -2 selects the second
    // record; index 1 gives position 0, whose offset -1 selects the first. Index 2 leads to
    // position 7, past the three offsets, and must give null instead of reading on.
    d.entries = {1, 0, 7, 2};           // code index -> position
    d.offsets = {-1, -2, 0};            // position 2 holds offset 0
    d.records = {"first", "second"};
    d.instances = {100001, 100002};
    d.script = {1, 2, 3, 4};
    std::vector<uint8_t> debug = GD_DebugInfoFile(d);
    ASSERT_TRUE(GD_SaveFile(debug, m_dir.Path() + "/assets/game.zydebug"));
    SetGameName("game.unx");
    std::string out = Run();
    EXPECT_NE(out.find("Process Chunk: DBGI   "), std::string::npos) << out;
    EXPECT_STREQ(reinterpret_cast<const char*>(DebugInfo_GetEntry(0)), "second");
    EXPECT_STREQ(reinterpret_cast<const char*>(DebugInfo_GetEntry(1)), "first");
    EXPECT_EQ(DebugInfo_GetEntry(2), nullptr);  // position 7 outside the offsets list
    EXPECT_EQ(DebugInfo_GetEntry(3), nullptr);  // offset 0
    EXPECT_EQ(DebugInfo_GetEntry(4), nullptr);  // outside the DBGI count
    EXPECT_EQ(DebugInfo_GetEntry(-1), nullptr);
    EXPECT_EQ(g_DebugInfo.instCount, 2u);
    EXPECT_GE(g_DebugInfo.scpt, 0);

    // A wrong size is not walked; a damaged body leaves the tables empty.
    std::vector<uint8_t> longer = debug;
    longer.push_back(0);
    std::vector<uint8_t> damaged = debug;
    // A count far beyond the file's size. At 4 bytes an entry it would need 0x100000000 bytes,
    // which is 0 in 32-bit arithmetic, so a size computed that way would look small enough to
    // accept.
    uint32_t huge = 0x40000000u;
    std::memcpy(damaged.data() + 16, &huge, 4); // the DBGI count
    // The tables of the valid file are in use when the first pass starts, so the empty results
    // also show that a refused file leaves nothing of the previous one behind.
    for (auto* file : {&longer, &damaged}) {
        ASSERT_TRUE(GD_SaveFile(*file, m_dir.Path() + "/assets/game.zydebug"));
        SetGameName("game.unx");
        Run();
        EXPECT_EQ(DebugInfo_GetEntry(0), nullptr);
        EXPECT_EQ(g_DebugInfo.dbgiCount, 0u);
        EXPECT_EQ(g_DebugInfo.instCount, 0u);
    }
}

using RunnerLoadGameDeathTest = RunnerLoadGameTest;

// The child's main console goes to standard error, where the death test reads it.
TEST_F(RunnerLoadGameDeathTest, AMissingFileOrNameEndsTheProcess)
{
    // EXPECT_EXIT runs the load in a child process, so the name set here is unchanged for the
    // second check. The two patterns look for two messages of the same failure, the console line
    // and the message box text.
    SetGameName("missing.unx");
    EXPECT_EXIT((dup2(2, 1), RunnerLoadGame()), testing::ExitedWithCode(1), "FAILED to load File [^\n]*missing.unx\n");
    EXPECT_EXIT((dup2(2, 1), RunnerLoadGame()), testing::ExitedWithCode(1),
                "ShowMessage: Unable to find game!!: missing.unx");
    // The pattern is anchored at both ends: with an empty name the process exits with code 1 right
    // after the first line, before any path is printed.
    SetGameName("");
    EXPECT_EXIT((dup2(2, 1), RunnerLoadGame()), testing::ExitedWithCode(1), "^RunnerLoadGame: \n$");
}
