// The save area: its prefix from HOME and the game's name, the resolver of written names, and
// directory creation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/load_save.h"
#include "format/game_format.h"
#include "runner/game_options.h"
#include "platform/save_prefix.h"
#include "support/temp_dir.h"

namespace {

std::string Resolved(const char* name, int size = 2048)
{
    char buffer[2048];
    std::memset(buffer, 'Q', sizeof buffer);
    int result = LoadSave_ResolveSavePath(buffer, size, name);
    return std::to_string(result) + ":" + buffer;
}

// The prefix is made once per process, so one case covers it and every resolver rule.
TEST(SaveArea, PrefixFromHomeAndGameNameAndTheResolverRules)
{
    TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    GameData_GameName = "";
    EXPECT_STREQ(GetSavePrePend(), "");  // no name yet: nothing is kept
    GameData_GameName = "Vantrel";
    testing::internal::CaptureStdout();
    std::string prefix = GetSavePrePend();
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(prefix, home.Path() + "/.config/Vantrel//");
    EXPECT_EQ(logged, "SavePrePend " + prefix + " \n");
    struct stat info;
    ASSERT_EQ(stat((home.Path() + "/.config/Vantrel").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    GameData_GameName = "Other";
    EXPECT_EQ(GetSavePrePend(), prefix);  // kept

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
    std::string single = home.Path() + "/.config/Vantrel/x.TXT";
    std::string lower = single;
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    EXPECT_EQ(Resolved(single.c_str()), "0:" + prefix + lower);

    // A path that does not fit is refused, not cut.
    std::string fits = prefix + "abc";
    EXPECT_EQ(Resolved("ABC", int(fits.size()) + 1), "0:" + fits);
    EXPECT_EQ(Resolved("ABC", int(fits.size())), "-1:");

    g_GameOptions.noFileSandbox = true;
    EXPECT_EQ(Resolved("/tmp/Out.TXT"), "0:/tmp/Out.TXT");
    EXPECT_EQ(Resolved("C:\\Games\\x"), "0:C:/Games/x");
    EXPECT_EQ(Resolved("assets/A.txt"), "0:" + prefix + "a.txt");
    g_GameOptions.noFileSandbox = false;
    GameData_GameName = nullptr;
}

TEST(SaveArea, DirectoryCreateMakesEveryMissingParent)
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
            alarm(5);
            int64_t size = 7;
            uint8_t* data = LoadSave_ReadFile(fifo.c_str(), &size);
            _exit(data == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
