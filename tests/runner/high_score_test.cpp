// The high-score table in a save area of the test's own: ordering, the saved layout, the atomic save
// and its failure, refused and damaged files, and the save at shutdown.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/scratch_home.h"
#include "runner/high_score.h"
#include "runner/startup.h"
#include "script/builtin_table.h"
#include "support/temp_dir.h"

namespace {

std::string Word(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// One saved entry: length, name, 0xF0 up to a multiple of 4, value.
std::string Entry(const std::string& name, int32_t value, uint32_t declared = UINT32_MAX)
{
    std::string pad((4 - name.size() % 4) % 4, '\xF0');
    return Word(declared == UINT32_MAX ? uint32_t(name.size()) : declared) + name + pad + Word(uint32_t(value));
}

// "HISC", the length word (the real size unless given) and the entries.
std::string File(const std::string& entries, int64_t lengthWord = -1, const char* magic = "HISC")
{
    std::string body = std::string(magic, 4) + Word(0) + entries;
    uint32_t length = lengthWord < 0 ? uint32_t(body.size()) : uint32_t(lengthWord);
    std::memcpy(body.data() + 4, &length, 4);
    return body;
}

std::string Name(int32_t place)
{
    const char* name = HighScore_Name(place);
    return name ? name : "<none>";
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class HighScore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_home.Open(m_dir.File("home"), "scores"));
        HighScore_Reset();
        HighScore_Load(); // no file: a clean table
        ASSERT_FALSE(HighScore_IsDirty());
    }
    void TearDown() override
    {
        HighScore_Reset();
        unlink(SaveArea_PathOf("hiscore.dat").c_str());
        HighScore_Load();
        m_home.Close();
    }
    // The reset table marked changed, so a load must clear the flag.
    static void ResetDirty()
    {
        HighScore_Add("x", 1);
        HighScore_Reset();
        ASSERT_TRUE(HighScore_IsDirty());
    }
    TempDir m_dir;
    ScratchHome m_home;
};

TEST_F(HighScore, ScoresGoBelowEqualOnesAndBeatingNoneChangesNothing)
{
    for (int32_t place = 1; place <= 10; place++) {
        EXPECT_EQ(Name(place), "<nobody>");
        EXPECT_EQ(HighScore_Value(place), 0);
    }
    HighScore_Add("zero", 0);
    EXPECT_EQ(Name(1), "<nobody>");
    EXPECT_FALSE(HighScore_IsDirty());
    HighScore_Add("one", 1);
    EXPECT_EQ(Name(1), "one");
    EXPECT_TRUE(HighScore_IsDirty());
    HighScore_Reset();
    HighScore_Add("first", 50);
    HighScore_Add("top", 70);
    HighScore_Add("second", 50);
    EXPECT_EQ(Name(1) + "/" + Name(2) + "/" + Name(3) + "/" + Name(4), "top/first/second/<nobody>");
    EXPECT_EQ(HighScore_Value(1), 70);
    EXPECT_EQ(HighScore_Value(3), 50);
    for (int32_t value = 100; value < 112; value++)
        HighScore_Add("late", value);
    EXPECT_EQ(HighScore_Value(10), 102) << "the lowest places leave the table";
    for (int32_t place : {0, 11, -1})
        EXPECT_EQ(HighScore_Value(place), 0) << place;
    EXPECT_EQ(HighScore_Name(0), nullptr);
    EXPECT_EQ(HighScore_Name(11), nullptr);
}

TEST_F(HighScore, SavedEntriesArePaddedAndTheLengthWordIsTheFileSize)
{
    HighScore_Add("abcde", 7);
    ASSERT_TRUE(HighScore_Save());
    EXPECT_FALSE(HighScore_IsDirty());
    std::string bytes = ReadWholeFile(SaveArea_PathOf("hiscore.dat"));
    std::string expected = File(Entry("abcde", 7) + std::string(9 * Entry("<nobody>", 0).size(), '?'));
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    EXPECT_EQ(bytes.substr(4, 4), Word(uint32_t(bytes.size())));
    EXPECT_EQ(bytes.substr(8, 16), Word(5) + "abcde\xF0\xF0\xF0" + Word(7));
    EXPECT_EQ(bytes.substr(24, 16), Word(8) + "<nobody>" + Word(0));

    // Only a changed table is written.
    ASSERT_EQ(unlink(SaveArea_PathOf("hiscore.dat").c_str()), 0);
    EXPECT_TRUE(HighScore_Save());
    EXPECT_FALSE(Exists(SaveArea_PathOf("hiscore.dat")));
}

// A name is saved with at most its first 256 bytes, cut at a character boundary, so the file loads.
TEST_F(HighScore, LongNamesAreCutAtACharacterBoundaryAndLoadBack)
{
    std::string ascii(300, 'a');
    std::string accented = "a";
    for (int i = 0; i < 200; i++)
        accented += "\xC3\xA9";
    HighScore_Add(ascii.c_str(), 20);
    HighScore_Add(accented.c_str(), 10);
    ASSERT_TRUE(HighScore_Save());
    HighScore_Reset();
    HighScore_Load();
    EXPECT_EQ(Name(1), ascii.substr(0, 256));
    EXPECT_EQ(Name(2), accented.substr(0, 255)) << "byte 256 would split a character";
    EXPECT_EQ(HighScore_Value(2), 10);
}

TEST_F(HighScore, AFailedWriteKeepsTheOldFileAndTheTableChanged)
{
    HighScore_Add("kept", 3);
    ASSERT_TRUE(HighScore_Save());
    // A directory where the file goes: the finished temporary file cannot replace it.
    ASSERT_EQ(unlink(SaveArea_PathOf("hiscore.dat").c_str()), 0);
    ASSERT_EQ(mkdir(SaveArea_PathOf("hiscore.dat").c_str(), 0700), 0) << "a directory where the file goes";
    HighScore_Add("lost?", 9);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(HighScore_Save());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "Could not write " + SaveArea_PathOf("hiscore.dat") + ": Is a directory\n"
                   "ERROR!!! :: Failed to write file: hiscore.dat\n");
    EXPECT_TRUE(HighScore_IsDirty()) << "the changes are still to be saved";
    ASSERT_EQ(rmdir(SaveArea_PathOf("hiscore.dat").c_str()), 0);
    EXPECT_TRUE(HighScore_Save());
    EXPECT_FALSE(HighScore_IsDirty());
    HighScore_Reset();
    HighScore_Load();
    EXPECT_EQ(Name(1), "lost?");
}

// Loads from damaged or refused files: places fill while whole entries lie inside the bytes; the
// place where reading stopped and those after keep the reset contents; the flag is clear after each.
TEST_F(HighScore, LoadsReadOnlyWhatLiesInsideTheFile)
{
    const std::string two = Entry("ann", 9) + Entry("bob", 8);
    struct Case {
        const char* what;
        std::string bytes;   // empty: no file
        std::string names;   // places 1 to 3
    } cases[] = {
        {"whole", File(two), "ann/bob/<nobody>"},
        {"second entry declares 300 bytes", File(Entry("ann", 9) + Entry("bob", 8, 300)), "ann/<nobody>/<nobody>"},
        {"second entry declares 256 bytes it lacks", File(Entry("ann", 9) + Entry("bob", 8, 256)),
         "ann/<nobody>/<nobody>"},
        {"value cut off", File(two, int64_t(File(two).size()) - 2).substr(0, File(two).size() - 2),
         "ann/<nobody>/<nobody>"},
        {"file cut below its length word", File(two).substr(0, File(two).size() - 2), "<nobody>/<nobody>/<nobody>"},
        {"length word cut after the first entry", File(two, 8 + 12).substr(0, 8 + 12), "ann/<nobody>/<nobody>"},
        {"an empty name", File(Entry("", 4) + Entry("bob", 3)), "<none>/bob/<nobody>"},
        {"wrong magic", File(two, -1, "HISK"), "<nobody>/<nobody>/<nobody>"},
        {"length word beyond the data", File(two, 1000), "<nobody>/<nobody>/<nobody>"},
        {"shorter than the header", "HIS", "<nobody>/<nobody>/<nobody>"},
        {"missing file", "", "<nobody>/<nobody>/<nobody>"},
    };
    for (const Case& c : cases) {
        unlink(SaveArea_PathOf("hiscore.dat").c_str());
        if (!c.bytes.empty())
            SaveArea_Put("hiscore.dat", c.bytes);
        ResetDirty();
        HighScore_Load();
        EXPECT_EQ(Name(1) + "/" + Name(2) + "/" + Name(3), c.names) << c.what;
        EXPECT_FALSE(HighScore_IsDirty()) << c.what;
        EXPECT_EQ(HighScore_Value(10), 0) << c.what;
    }
    HighScore_Reset(); // frees what the last load left, stopped place or not
}

// The "HighScore.." group of the builtin registration loads the file and adds no rows of its own.
TEST_F(HighScore, TheRegistrationLoadsTheFile)
{
    SaveArea_Put("hiscore.dat", File(Entry("ann", 9) + Entry("bob", 8)));
    ResetDirty();
    Code_Function_Free();
    InitQSLFunctions();
    EXPECT_EQ(Name(1) + "/" + Name(2) + "/" + Name(3), "ann/bob/<nobody>");
    EXPECT_FALSE(HighScore_IsDirty());
    int32_t index = -1;
    EXPECT_TRUE(Code_Function_Find("highscore_add", &index)) << "registered by the interaction family";
    Code_Function_Free();
}

// Runner_FreeAll's high-score step writes the table only when it changed.
TEST_F(HighScore, ShutdownSavesAChangedTableOnly)
{
    ASSERT_TRUE(Runner_EarlyInit());
    HighScore_Load();
    Runner_FreeAll();
    EXPECT_FALSE(Exists(SaveArea_PathOf("hiscore.dat")));

    ASSERT_TRUE(Runner_EarlyInit());
    HighScore_Add("winner", 42);
    Runner_FreeAll();
    EXPECT_FALSE(HighScore_IsDirty());
    HighScore_Reset();
    HighScore_Load();
    EXPECT_EQ(Name(1), "winner");
    EXPECT_EQ(HighScore_Value(1), 42);
}

} // namespace
