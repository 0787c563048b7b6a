// Executable path resolution and the bounded text of the skeleton error report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "runner/process_entry.h"
#include "runner/startup.h"
#include "support/temp_dir.h"

// The path is 17 bytes, so 18 is the smallest size that also holds the terminator. The returned
// string belongs to the caller, who releases it with MemoryManager::Free.
TEST(ProcessEntry, ReadLinkNeedsRoomForTheTerminator)
{
    TempDir dir;
    std::string link = dir.File("exe");
    ASSERT_EQ(symlink("/some/dir/vantrel", link.c_str()), 0);  // 17 bytes
    char* fits = Process_ReadLink(link.c_str(), 18);
    ASSERT_NE(fits, nullptr);
    EXPECT_STREQ(fits, "/some/dir/vantrel");
    MemoryManager::Free(fits);
    // A full buffer may hold a cut path: a failure, not a shortened path.
    EXPECT_EQ(Process_ReadLink(link.c_str(), 17), nullptr);
    // A link that can't be read gives null too, however large the buffer.
    EXPECT_EQ(Process_ReadLink(dir.File("missing").c_str(), 4097), nullptr);
}

TEST(ProcessEntry, ChangesToTheDirectoryOfThePath)
{
    TempDir dir;
    char saved[4096];
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end for later tests.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    Launch_ChangeToDirectoryOf((dir.Path() + "/vantrel").c_str());
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), dir.Path());
    // A name without a slash has no directory to go to, so the working directory must stay where
    // the first call left it.
    Launch_ChangeToDirectoryOf("no-directory-part");
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), dir.Path());
    ASSERT_EQ(chdir(saved), 0);
}

TEST(ProcessEntry, SkeletonErrorTextIsCutToItsBuffer)
{
    char text[1544];
    // Filled with non-zero bytes so that the terminator can only come from the formatter.
    std::memset(text, 'X', sizeof text);
    int n = Runner_FormatSkeletonErrors(text, sizeof text, 3, "bad bone");
    EXPECT_STREQ(text,
        "Spine Errors Detected: 3 errors found - last error:\nbad bone\n see console output for further errors");
    EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
    std::string huge(5000, 'e');
    char small[64];
    std::memset(small, 'X', sizeof small);
    n = Runner_FormatSkeletonErrors(small, sizeof small, 1, huge.c_str());
    // The return value is the length actually stored, 64 - 1 = 63, and not the length the full
    // text would have had.
    EXPECT_EQ(n, 63);
    EXPECT_EQ(small[63], '\0');
}
