// Streams to and from whole files under a scratch HOME: the save area before the bundle, the skipped
// head, the written prefix, and a failed save that keeps the old file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <fstream>
#include <string>

#include "core/memory_manager.h"
#include "data/stream.h"
#include "os/load_save.h"
#include "support/scratch_home.h"
#include "support/temp_dir.h"

namespace {

// Gives each test its own save area and bundle directory, so a file of the same name can be placed
// in either or both.
struct StreamFile : testing::Test {
    TempDir dir;
    ScratchHome home;

    void SetUp() override
    {
        // The bundle directory must exist before home is opened with its path.
        ASSERT_EQ(mkdir(dir.File("bundle").c_str(), 0700), 0);
        ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "streams", dir.File("bundle")));
    }
    void TearDown() override
    {
        home.Close();
    }
    static std::string SavedPath(const char* name) { return SaveArea_PathOf(name); }
};

// A stream without data gives an empty text, since a string must not be built from a null pointer.
std::string Contents(const CStream& s)
{
    return s.data ? std::string(reinterpret_cast<const char*>(s.data), size_t(s.size)) : "";
}

TEST_F(StreamFile, SaveThenLoadRoundTripsTheWrittenBytes)
{
    CStream out;
    Stream_Init(&out, 64);
    Stream_WriteInteger(&out, 7);
    Stream_WriteString(&out, "ab");
    ASSERT_TRUE(Stream_SaveFile(&out, "state.bin"));
    // The length 10 is given because the text holds NUL bytes: 4 for the integer, 4 for the string
    // length and 2 characters, out of a capacity of 64.
    EXPECT_EQ(ReadWholeFile(SavedPath("state.bin")), std::string("\x07\0\0\0\x02\0\0\0ab", 10))
        << "the written bytes, not the capacity";

    CStream in;
    Stream_Init(&in, 3);
    // Skipping 4 bytes drops the integer and leaves 10 - 4 = 6, so reading starts at the string
    // length. The 3 bytes the stream began with are replaced.
    Stream_LoadFile(&in, "state.bin", 4);
    EXPECT_EQ(in.size, 6);
    EXPECT_EQ(in.position, 0);
    char* text = nullptr;
    Stream_ReadString(&in, &text);
    EXPECT_STREQ(text, "ab");
    // The text read from the stream belongs to the caller.
    MemoryManager::Free(text);

    Stream_LoadFile(&in, "state.bin", 50);
    EXPECT_EQ(in.size, 0) << "skipping past the end leaves nothing";
    Stream_LoadFile(&in, "missing.bin", 0);
    EXPECT_EQ(in.size, 0);
    EXPECT_EQ(in.data, nullptr);
    Stream_Free(&in);
    Stream_Free(&out);
}

TEST_F(StreamFile, TheSaveAreaComesBeforeTheBundle)
{
    std::ofstream(dir.File("bundle/data.bin"), std::ios::binary) << "bundle";
    CStream s;
    Stream_Init(&s, 0);
    Stream_LoadFile(&s, "data.bin", 0);
    EXPECT_EQ(Contents(s), "bundle");
    // The bundle file stays in place, so getting "aved" shows both that the saved copy wins and
    // that one byte was skipped.
    std::ofstream(SavedPath("data.bin"), std::ios::binary) << "saved";
    Stream_LoadFile(&s, "data.bin", 1);
    EXPECT_EQ(Contents(s), "aved");
    Stream_Free(&s);
}

TEST_F(StreamFile, AFailedSaveKeepsTheOldFile)
{
    CStream s;
    Stream_Init(&s, 8);
    Stream_WriteInteger(&s, 1);
    ASSERT_TRUE(Stream_SaveFile(&s, "keep.bin"));
    // A file-size limit below the new length makes the write fail part way, even for root.
    std::string path = SavedPath("keep.bin");
    Stream_WriteInteger(&s, 2);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered; keeping the hard one lets the old value be restored without
    // privileges.
    struct rlimit small = saved;
    // Six lies between the 4 bytes already saved and the 8 of the new content.
    small.rlim_cur = 6;
    // Passing the limit raises SIGXFSZ, which ends the process by default; when it is ignored, the
    // write returns an error instead.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = Stream_SaveFile(&s, "keep.bin");
    // The limit holds for the whole process, so it is lifted before any check can write output.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadWholeFile(path), std::string("\x01\0\0\0", 4));
    Stream_Free(&s);
}

} // namespace
