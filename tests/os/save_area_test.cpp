// The save area: its prefix from HOME and the game's name, the resolver of written names, its walls,
// and directory creation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/memory_manager.h"
#include "os/load_save.h"
#include "support/save_area_fixture.h"
#include "support/temp_dir.h"

namespace {

TEST_F(SaveArea, PrefixFromHomeAndGameNameAndTheResolverRules)
{
    EXPECT_STREQ(GetSavePrePend(), "");  // no name yet: nothing is kept
    SaveArea_SetGameName("");
    EXPECT_STREQ(GetSavePrePend(), "");
    SaveArea_SetGameName("Vantrel");
    testing::internal::CaptureStdout();
    std::string prefix = GetSavePrePend();
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(prefix, m_home + "/.config/Vantrel//");
    EXPECT_EQ(logged, "SavePrePend " + prefix + " \n");
    EXPECT_TRUE(IsDirectory(m_home + "/.config/Vantrel"));
    // Kept: a later HOME does not change it, nor is it made or logged again.
    setenv("HOME", "/nonexistent", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetSavePrePend(), prefix);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    SaveArea_SetGameName("Vantrel");  // the same name again keeps it too
    EXPECT_EQ(GetSavePrePend(), prefix);
    setenv("HOME", m_home.c_str(), 1);

    std::string underPrefix = prefix + "Keep/ME.txt";
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"Data\\Save.INI", "0:" + prefix + "data/save.ini"},
        {"assets/Levels\\One.txt", "0:" + prefix + "levels/one.txt"},
        {underPrefix.c_str(), "0:" + prefix + "keep/me.txt"},
        {"\xC3\x84.TXT", "0:" + prefix + "\xC3\x84.txt"},  // only A-Z are lower-cased
        {nullptr, "-1:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resolved(c.name), c.expected) << (c.name ? c.name : "(null)");
    // A single slash before the file is not the prefix: the whole name is appended, lower-cased.
    std::string single = m_home + "/.config/Vantrel/x.TXT";
    std::string lower = single;
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    EXPECT_EQ(Resolved(single.c_str()), "0:" + prefix + lower);

    // A path that does not fit is refused, not cut.
    std::string fits = prefix + "abc";
    EXPECT_EQ(Resolved("ABC", int(fits.size()) + 1), "0:" + fits);
    EXPECT_EQ(Resolved("ABC", int(fits.size())), "-1:");

    SaveArea_SetSandbox(false);
    EXPECT_EQ(Resolved("/tmp/Out.TXT"), "0:/tmp/Out.TXT");
    EXPECT_EQ(Resolved("C:\\Games\\x"), "0:C:/Games/x");
    EXPECT_EQ(Resolved("assets/A.txt"), "0:" + prefix + "a.txt");

    // Another game's name makes another save area.
    SaveArea_SetGameName("Other");
    EXPECT_EQ(std::string(GetSavePrePend()), m_home + "/.config/Other//");
}

// The game's name comes from the game file: whatever it holds, it names one directory right under
// ~/.config, never a path that climbs out or reaches elsewhere.
TEST_F(SaveArea, GameNameIsReducedToOneSafeDirectoryName)
{
    std::string longName(300, 'a');
    std::string cutInsideCharacter = std::string(SAVE_AREA_NAME_MAX - 1, 'b') + "\xC3\x84" + "c";
    std::string fitsExactly = std::string(SAVE_AREA_NAME_MAX - 2, 'd') + "\xC3\x84";
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {
        {"../../x", "_._.._x"},
        {"..", "_."},
        {".", "_"},
        {"/", "_"},
        {".config", "_config"},
        {"a/b\\c", "a_b_c"},
        {"tab\there\x7F", "tab_here_"},
        {"My Game \xC3\x84 2", "My Game \xC3\x84 2"},
        {"dots..inside.", "dots..inside."},
        {longName, std::string(SAVE_AREA_NAME_MAX, 'a')},
        {cutInsideCharacter, std::string(SAVE_AREA_NAME_MAX - 1, 'b')},
        {fitsExactly, fitsExactly},
    };
    for (const auto& c : cases) {
        SaveArea_SetGameName(c.name.c_str());
        EXPECT_EQ(std::string(GetSavePrePend()), m_home + "/.config/" + c.kept + "//") << c.name;
        EXPECT_TRUE(IsDirectory(m_home + "/.config/" + c.kept)) << c.name;
    }
    // Nothing was made beside HOME, where "../../x" used to lead.
    EXPECT_FALSE(IsDirectory(m_dir.File("x")));
    EXPECT_FALSE(IsDirectory(m_home + "/x"));
}

// With the sandbox on, no name the game gives reaches a file outside its save area.
TEST_F(SaveArea, SandboxedNamesNeverLeaveTheSaveArea)
{
    SaveArea_SetGameName("Game");
    std::string prefix = GetSavePrePend();
    ASSERT_EQ(prefix, m_home + "/.config/Game//");
    std::ofstream(m_dir.File("secret.txt")) << "outside";
    std::ofstream(m_home + "/.config/Game/inside.txt") << "inside";
    ASSERT_EQ(mkdir((m_home + "/.config/Game/sub").c_str(), 0700), 0);

    // secret.txt lies three levels above the save area's directory.
    const char* refused[] = {
        "../../../secret.txt", "..", "../Game/inside.txt", "a/../../x", "sub/../../inside.txt",
        "assets/../inside.txt", "..\\..\\..\\secret.txt", "./../x", "sub/./../..", "sub//..//..//x",
    };
    for (const char* name : refused) {
        EXPECT_EQ(Resolved(name), "-1:") << name;
        EXPECT_FALSE(LoadSave_SaveFileExists(name)) << name;
        int64_t size = 5;
        EXPECT_EQ(LoadSave_ReadSaveFile(name, &size), nullptr) << name;
        EXPECT_EQ(size, 5) << name; // a failed read leaves the size as it was
    }
    std::string climbAfterPrefix = prefix + "../../../secret.txt";
    EXPECT_EQ(Resolved(climbAfterPrefix.c_str()), "-1:");

    // Names that wander but stay inside are kept as they are.
    const struct {
        const char* name;
        const char* rest;
    } kept[] = {
        {"sub/../inside.txt", "sub/../inside.txt"},
        {"./inside.txt", "./inside.txt"},
        {"sub/..", "sub/.."},
        {"..x/..y", "..x/..y"},
        {"a..b", "a..b"},
    };
    for (const auto& k : kept)
        EXPECT_EQ(Resolved(k.name), "0:" + prefix + k.rest) << k.name;
    int64_t size = 0;
    uint8_t* data = LoadSave_ReadSaveFile("sub/../inside.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(size)), "inside");
    MemoryManager::Free(data);

    // An absolute name is taken below the save area, so the real file is not found.
    std::string secret = m_dir.File("secret.txt");
    std::string lowered = secret;
    for (char& c : lowered)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    EXPECT_EQ(Resolved(secret.c_str()), "0:" + prefix + lowered);
    EXPECT_FALSE(LoadSave_SaveFileExists(secret.c_str()));

    // Only the game's option to leave the sandbox lets names through as they are.
    SaveArea_SetSandbox(false);
    EXPECT_TRUE(LoadSave_SaveFileExists(secret.c_str()));
    EXPECT_EQ(Resolved("../../../secret.txt"), "0:../../../secret.txt");
}

TEST_F(SaveArea, DirectoryCreateMakesEveryMissingParent)
{
    TempDir dir;
    std::string path = dir.Path() + "/a/b/c/";
    std::string edited = path;
    EXPECT_TRUE(Directory_Create(edited.data()));
    EXPECT_TRUE(Directory_Exists((dir.Path() + "/a/b/c").c_str()));
    edited = path;
    EXPECT_TRUE(Directory_Create(edited.data()));  // already there
    EXPECT_FALSE(Directory_Create(nullptr));
    char empty[] = "";
    EXPECT_FALSE(Directory_Create(empty));
    // Under a file nothing can be made.
    std::string file = dir.Path() + "/a/file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string below = file + "/d";
    EXPECT_FALSE(Directory_Create(below.data()));
}

// Only regular files are read: a FIFO named like a game, options or debug-info file (no writer on
// the other end) must be refused, not waited on forever.
TEST(SaveAreaDeathTest, ReadingAFifoAnswersNullWithoutBlocking)
{
    TempDir dir;
    std::string fifo = dir.File("options.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(100);  // only a real block reaches this, and the child does not outlive the case
            int64_t size = 7;
            uint8_t* data = LoadSave_ReadFile(fifo.c_str(), &size);
            _exit(data == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

// A HOME that is empty or names no folder gives no save area: the console says so once, nothing is
// made (not "/.config" at the root, not the missing HOME), no name resolves into it and no write goes
// anywhere. HOME unset keeps the names relative to the working directory.
TEST_F(SaveArea, AHomeThatIsEmptyOrNamesNoFolderIsRefused)
{
    SaveArea_SetGameName("Refused");
    std::string missing = m_dir.File("gone/home");
    std::string file = m_dir.File("file");
    std::ofstream(file) << "not a folder";
    const struct {
        std::string home;
        std::string told;
    } cases[] = {
        {"", "No save area: HOME is empty, so the game cannot load or save progress\n"},
        {missing, "No save area: HOME names " + missing + ", which is not a folder, so the game cannot load or save progress\n"},
        {file, "No save area: HOME names " + file + ", which is not a folder, so the game cannot load or save progress\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        setenv("HOME", c.home.c_str(), 1);
        SavePrePend_Set(nullptr);
        testing::internal::CaptureStdout();
        EXPECT_STREQ(GetSavePrePend(), "");
        EXPECT_TRUE(SaveArea_Refused());
        EXPECT_EQ(Resolved("qor_save.sav"), "-1:");
        EXPECT_EQ(Resolved("assets/a.txt"), "-1:");
        EXPECT_FALSE(LoadSave_WriteSaveFile("qor_save.sav", "x", 1));
        EXPECT_FALSE(LoadSave_SaveFileExists("qor_save.sav"));
        std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(logged, c.told + "Could not write qor_save.sav: there is no save area\n");
        EXPECT_FALSE(IsDirectory(m_dir.File("gone")));
        EXPECT_FALSE(IsDirectory("/.config/Refused"));
    }
    // The sandbox off still reaches the names it is given.
    SaveArea_SetSandbox(false);
    EXPECT_EQ(Resolved("/tmp/Out.TXT"), "0:/tmp/Out.TXT");
    SaveArea_SetSandbox(true);

    unsetenv("HOME");
    SavePrePend_Set(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Resolved("Save.INI"), "0:save.ini");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(SaveArea_Refused());

    setenv("HOME", m_home.c_str(), 1);
    SavePrePend_Set(nullptr);
    EXPECT_EQ(std::string(GetSavePrePend()), m_home + "/.config/Refused//");
    EXPECT_FALSE(SaveArea_Refused());
}
