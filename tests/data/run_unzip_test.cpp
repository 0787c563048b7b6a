// Zip extraction over archives made with libzip: entry counts with directories, names differing only in
// case, an entry whose data is damaged, and the names area filled for the first entries.
#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/run_unzip.h"
#include "support/temp_dir.h"

namespace {

// One archive entry for MakeArchive, which looks only at the last character of the name to tell a
// directory from a file, so the name must not be empty. The bytes of a directory entry are
// ignored.
struct Entry {
    std::string name; // a trailing '/' makes a directory
    std::string bytes;
};

void MakeArchive(const std::string& path, const std::vector<Entry>& entries)
{
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const Entry& e : entries) {
        if (e.name.back() == '/') {
            ASSERT_GE(zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument 0 leaves the bytes owned by the entry, and libzip reads them only when
        // the archive is closed. The entries must therefore outlive zip_close, which they do as
        // the caller's argument.
        zip_source_t* source = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        zip_int64_t index = zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        // Stored, so the test can find and spoil the data in the file.
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // Closing is what writes the archive to disk, so a failure to read a source or write the file
    // shows up here.
    ASSERT_EQ(zip_close(z), 0);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(RunUnzip, ADirectoryAndTwoFilesCountThreeAndCaseDistinctNamesKeepTheirOwnBytes)
{
    TempDir dir;
    std::string archive = dir.File("a.zip"), out = dir.File("out");
    MakeArchive(archive, {{"sub/", ""}, {"A.txt", "upper"}, {"a.txt", "lower case"}});
    // The directory counts as an entry too: sub/ and the two files make 3.
    EXPECT_EQ(Run_Unzip(archive.c_str(), out.c_str()), 3);
    EXPECT_EQ(ReadWholeFile(out + "/A.txt"), "upper");
    EXPECT_EQ(ReadWholeFile(out + "/a.txt"), "lower case");
}

TEST(RunUnzip, DamagedEntryDataWritesNothingAndTheWalkGoesOn)
{
    TempDir dir;
    std::string archive = dir.File("d.zip"), out = dir.File("out");
    std::string payload = "DAMAGE-ME-" + std::string(200, 'q');
    MakeArchive(archive, {{"bad.txt", payload}, {"after.txt", "fine"}});
    std::string bytes = ReadWholeFile(archive);
    size_t at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    // Index 3 is the first 'A' of DAMAGE. Changing one byte in place keeps every length and offset
    // in the archive valid, so only the checksum of this entry fails.
    bytes[at + 3] = 'X'; // the stored data no longer matches its checksum
    WriteFile(archive, bytes);
    testing::internal::CaptureStdout();
    // The result is 2 although one entry fails, so the damaged entry is counted as well.
    EXPECT_EQ(Run_Unzip(archive.c_str(), out.c_str()), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UNZIP: Failed to write compressed file entry :o\n");
    EXPECT_EQ(ReadWholeFile(out + "/bad.txt"), "");
    // An empty text could also come from an empty file, so only a failed open proves that no file
    // was left.
    FILE* bad = std::fopen((out + "/bad.txt").c_str(), "rb");
    EXPECT_EQ(bad, nullptr) << "nothing is left of the damaged entry";
    if (bad)
        std::fclose(bad);
    EXPECT_EQ(ReadWholeFile(out + "/after.txt"), "fine");
}

TEST(RunUnzip, TheNamesAreaHoldsTheFirstEntriesCutToTheSlotSize)
{
    TempDir dir;
    std::string archive = dir.File("n.zip"), out = dir.File("destination");
    MakeArchive(archive, {{"first.txt", "1"}, {"second.txt", "2"}, {"third.txt", "3"}});
    // Three slots of 16 bytes, of which the call is told of two; the 'x' fill makes a write into
    // the third visible.
    char names[48];
    std::memset(names, 'x', sizeof names);
    EXPECT_EQ(Run_Unzip(archive.c_str(), out.c_str(), 2, 16, names), 3);
    // A slot of 16 holds 15 characters and the NUL. The part "/destination/first.txt" alone is
    // longer than that, so the cut happens wherever the temporary directory lies.
    EXPECT_EQ(std::string(names), (out + "/first.txt").substr(0, 15));
    EXPECT_EQ(std::string(names + 16), (out + "/second.txt").substr(0, 15));
    EXPECT_EQ(std::string(names + 32, 16), std::string(16, 'x')) << "past the capacity nothing is written";
    // Running out of name slots does not stop the extraction: the third file is still written and
    // counted.
    EXPECT_EQ(ReadWholeFile(out + "/third.txt"), "3");
}

TEST(RunUnzip, AnArchiveThatCannotBeOpenedGivesZero)
{
    TempDir dir;
    std::string archive = dir.File("missing.zip");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run_Unzip(archive.c_str(), dir.File("out").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open " + archive + " for decompression\n");
}

} // namespace
