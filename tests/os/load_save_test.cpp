// The bundle resolver, the allowed-path list, refused names, whole-file reads and safe writes, path parts.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "os/load_save.h"
#include "support/save_area_fixture.h"
#include "support/temp_dir.h"

namespace {

std::string Bundled(const char* name, int size = 2048)
{
    char buffer[2048];
    std::memset(buffer, 'Q', sizeof buffer);
    int result = LoadSave_ResolveBundlePath(buffer, size, name);
    return std::to_string(result) + ":" + buffer;
}

// The names in a directory, sorted, each followed by ';'.
std::string Listing(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (dirent* entry = readdir(d))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + ";";
    return text;
}

std::string Taken(char* text)
{
    std::string copy = text ? text : "(null)";
    MemoryManager::Free(text);
    return copy;
}

TEST_F(SaveArea, BundleResolverLowerCasesAndNeverLeavesTheBundle)
{
    SaveArea_SetGameName("g");
    std::string prefix = GetSavePrePend();
    ASSERT_EQ(prefix, m_home + "/.config/g//");
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        { "assets/Levels\\One.txt", "0:assets/levels/one.txt" },
        { "Sprites/A.PNG", "0:assets/sprites/a.png" },
        { "\xC3\x84.TXT", "0:assets/\xC3\x84.txt" },
        { "sub/../x.txt", "0:assets/sub/../x.txt" },
        { "/etc/passwd", "0:assets//etc/passwd" }, // absolute names stay below the bundle
        { "../secret", "-1:" },
        { "a\\..\\..\\secret", "-1:" },
        { "assets/../x", "-1:" },
        { nullptr, "-1:" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bundled(c.name), c.expected) << (c.name ? c.name : "(null)");
    // The unrestricted flag and the allowed list only open the save resolver.
    SaveArea_SetSandbox(false);
    EXPECT_EQ(Bundled("../secret"), "-1:");
    EXPECT_EQ(Resolved("../secret"), "0:../secret");
    // A bundle path that does not fit is refused, not cut.
    EXPECT_EQ(Bundled("AB", 10), "0:assets/ab");
    EXPECT_EQ(Bundled("AB", 9), "-1:");
}

TEST_F(SaveArea, AllowedListLetsNamedPathsThroughUnchanged)
{
    SaveArea_SetGameName("g");
    std::string prefix = GetSavePrePend();
    AllowedPath* list = nullptr;
    EXPECT_EQ(Whitelist_Add(&list, "/mnt/workshop/123/", true), nullptr);
    AllowedPath* first = list;
    EXPECT_EQ(Whitelist_Add(&list, "/mnt/a.txt", false), first);
    const struct {
        const char* path;
        bool contains;
        bool directory;
    } cases[] = {
        { "/mnt/workshop/123/map.dat", true, true },
        { "/MNT/workshop/123/map.dat", false, false }, // directories match case-sensitively
        { "/mnt/workshop/12", false, false },
        { "/MNT/A.TXT", true, false },                 // files ignore the case of A-Z
        { "/mnt/a.txt.bak", false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Whitelist_Contains(list, c.path), c.contains) << c.path;
        EXPECT_EQ(Whitelist_ContainsDirectory(list, c.path), c.directory) << c.path;
    }

    // The process's own list reaches the save resolver; entries stay for the whole run, so the test
    // adds names nothing else uses.
    Whitelist_Add(&g_AllowedPaths, "/allowed-only-here/Dir/", true);
    EXPECT_EQ(Resolved("/allowed-only-here/Dir/Sub\\F.TXT"), "0:/allowed-only-here/Dir/Sub/F.TXT");
    EXPECT_EQ(Resolved("/allowed-only-here/DIR/f"), "0:" + prefix + "/allowed-only-here/dir/f");
    while (list) {
        AllowedPath* next = list->next;
        MemoryManager::Free(list->path);
        MemoryManager::Free(list);
        list = next;
    }
}

TEST_F(SaveArea, WithoutHomeNamesAreRelativeAndAbsoluteOnesAreRefused)
{
    unsetenv("HOME");
    SaveArea_SetGameName("g");
    EXPECT_STREQ(GetSavePrePend(), "");
    EXPECT_EQ(Resolved("Data\\Save.INI"), "0:data/save.ini");
    EXPECT_EQ(Resolved("assets/Sub/X"), "0:sub/x");
    EXPECT_EQ(Resolved("/etc/passwd"), "-1:");
    EXPECT_EQ(Resolved("\\etc\\passwd"), "-1:");
    EXPECT_EQ(Resolved("../x"), "-1:");
    SaveArea_SetSandbox(false);
    EXPECT_EQ(Resolved("/etc/passwd"), "0:/etc/passwd");
}

TEST_F(SaveArea, ReadFileGivesBytesAndATerminatorAndLeavesTheSizeOnFailure)
{
    std::string path = m_dir.File("data.bin");
    std::ofstream(path, std::ios::binary) << std::string("ab\0cd", 5);
    int64_t size = -7;
    uint8_t* data = LoadSave_ReadFile(path.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 6), std::string("ab\0cd\0", 6));
    MemoryManager::Free(data);
    data = LoadSave_ReadFile(path.c_str(), nullptr); // the size is optional
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[1], 'b');
    MemoryManager::Free(data);

    size = 42;
    EXPECT_EQ(LoadSave_ReadFile(m_dir.File("missing").c_str(), &size), nullptr);
    EXPECT_EQ(LoadSave_ReadFile(m_dir.Path().c_str(), &size), nullptr); // a directory is no file
    EXPECT_EQ(LoadSave_ReadBundleFile(nullptr, &size), nullptr);
    EXPECT_EQ(size, 42);
}

// What is not a whole regular file reads as nothing: a directory (its size is no byte count), a FIFO
// without a writer (the open must not wait for one) and a file that ends before the size it reports (a
// kernel attribute file reports a page and holds a few bytes), whose short reads are printed.
TEST_F(SaveArea, ReadFileRefusesWhatIsNoWholeRegularFile)
{
    std::string fifo = m_dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string plain = m_dir.File("plain.txt");
    std::ofstream(plain) << "whole";
    struct stat info;
    const char* kernelFile = "/sys/devices/system/cpu/online";
    ASSERT_EQ(stat(kernelFile, &info), 0);
    ASSERT_GT(info.st_size, 64) << "the attribute file reports more than it holds";
    const struct {
        std::string path;
        bool read;
        const char* printed;
    } cases[] = {
        {m_dir.Path(), false, ""},
        {fifo, false, ""},
        // Each short read prints: the one that gives the bytes and the one that finds the end.
        {kernelFile, false, "read underflow detectedread underflow detected"},
        {plain, true, ""},
    };
    for (const auto& c : cases) {
        int64_t size = -3;
        testing::internal::CaptureStdout();
        uint8_t* data = LoadSave_ReadFile(c.path.c_str(), &size);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.path;
        EXPECT_EQ(data != nullptr, c.read) << c.path;
        EXPECT_EQ(size, c.read ? 5 : -3) << c.path;
        MemoryManager::Free(data);
    }
}

// A file too large for the runtime to hold is refused from its size alone: nothing is allocated for it
// (a sparse file of gigabytes costs no disk), the cause is EFBIG and the console names it.
TEST_F(SaveArea, ReadFileRefusesAFileLargerThanTheRuntimeHoldsBeforeAllocating)
{
    struct Case {
        int64_t size;
        bool read;
    };
    const Case cases[] = {{3, true}, {LOADSAVE_FILE_SIZE_MAX + 1, false}, {int64_t(3) << 30, false}, {int64_t(20) << 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string path = m_dir.File("sparse.bin");
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(c.size)), 0);
        close(fd);
        int64_t size = -7;
        errno = 0;
#if VANTREL_CHECKED_HEAP
        int64_t requests = MemoryManager::ThreadRequestCount();
#endif
        uint8_t* data = LoadSave_ReadFile(path.c_str(), &size);
        EXPECT_EQ(data != nullptr, c.read);
        if (data) {
            EXPECT_EQ(size, c.size);
            MemoryManager::Free(data);
        } else {
            EXPECT_EQ(errno, EFBIG);
            EXPECT_EQ(size, -7);
#if VANTREL_CHECKED_HEAP
            EXPECT_EQ(MemoryManager::ThreadRequestCount(), requests) << "refused before any allocation";
#endif
        }
    }
}

TEST_F(SaveArea, WriteSaveFileMakesParentsAndReplacesWholly)
{
    SaveArea_SetGameName("g");
    std::string prefix = GetSavePrePend();
    ASSERT_TRUE(LoadSave_WriteSaveFile("Deep\\Er/Save.DAT", "first", 5));
    EXPECT_EQ(ReadWholeFile(prefix + "deep/er/save.dat"), "first");
    ASSERT_TRUE(LoadSave_WriteSaveFile("deep/er/save.dat", "2", 1));
    EXPECT_EQ(ReadWholeFile(prefix + "deep/er/save.dat"), "2");
    EXPECT_TRUE(LoadSave_SaveFileExists("DEEP/ER/SAVE.DAT"));
    EXPECT_TRUE(LoadSave_FileExists("deep/er/save.dat"));
    EXPECT_FALSE(LoadSave_FileExists("deep/er/other.dat"));
    EXPECT_EQ(Listing(prefix + "deep/er"), "save.dat;"); // no temporary file is left beside it
    EXPECT_FALSE(LoadSave_WriteSaveFile("../escape", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile(nullptr, "x", 1));
}

// A full disk: the file-size limit makes the second write fail part-way, and the old save survives.
TEST_F(SaveArea, WriteSaveFileKeepsTheOldFileWhenAWriteFails)
{
    SaveArea_SetGameName("g");
    std::string prefix = GetSavePrePend();
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot.sav", "old contents", 12));
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = 4;
            setrlimit(RLIMIT_FSIZE, &limit);
            bool written = LoadSave_WriteSaveFile("slot.sav", "new and longer contents", 23);
            _exit(written ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(prefix + "slot.sav"), "old contents");
    EXPECT_EQ(Listing(prefix), "slot.sav;");
}

TEST(LoadSavePaths, FileNameExtensionDriveAndTemporaryDirectory)
{
    const struct {
        const char* name;
        const char* fileName;
        const char* extension;
    } cases[] = {
        { "archive.tar.gz", "archive.tar.gz", ".gz" },
        { "dir/sub\\file.txt", "file.txt", ".txt" },
        { "noext", "noext", "" },
        { "dir/", "", "" },
        { "\xC3\xA9/\xC3\xA9.\xC3\xA9", "\xC3\xA9.\xC3\xA9", ".\xC3\xA9" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Taken(Path_GetFileName(c.name)), c.fileName) << c.name;
        EXPECT_EQ(Taken(Path_GetExtension(c.name)), c.extension) << c.name;
        EXPECT_EQ(Taken(Path_GetDrive(c.name)), c.name) << c.name;
    }
    EXPECT_EQ(Platform_GetTempDirectory(), nullptr);
}

} // namespace

TEST_F(SaveArea, DeleteFileRemovesASaveFileAndRefusesAMissingOne)
{
    SaveArea_SetGameName("g");
    std::string prefix = GetSavePrePend();
    ASSERT_TRUE(LoadSave_WriteSaveFile("old/Save.dat", "x", 1));
    EXPECT_TRUE(LoadSave_DeleteFile("OLD/SAVE.DAT"));
    EXPECT_FALSE(LoadSave_SaveFileExists("old/save.dat"));
    EXPECT_FALSE(LoadSave_DeleteFile("old/save.dat"));
    EXPECT_FALSE(LoadSave_DeleteFile("../outside"));
    EXPECT_FALSE(LoadSave_DeleteFile(nullptr));
}

TEST(LoadSavePaths, AppendLowerCaseLowersAsciiLettersOnly)
{
    char path[32] = "dir/";
    char* end = LoadSave_AppendLowerCase(path, sizeof path, "\xC3\x84" "BC.TXT");
    EXPECT_STREQ(path, "dir/\xC3\x84" "bc.txt");
    EXPECT_EQ(end, path + strlen(path));
    // Code points above 255 pass through unchanged (tolower would be undefined for them).
    char wide[32] = "";
    LoadSave_AppendLowerCase(wide, sizeof wide, "\xE2\x82\xAC" "Z\xF0\x9F\x98\x80");
    EXPECT_STREQ(wide, "\xE2\x82\xAC" "z\xF0\x9F\x98\x80");
    // A character that would not fit ends the text; the path stays terminated inside its buffer.
    char small[6] = "ab";
    end = LoadSave_AppendLowerCase(small, sizeof small, "CD\xC3\x84");
    EXPECT_STREQ(small, "abcd");
    EXPECT_EQ(end, small + 4);
}
