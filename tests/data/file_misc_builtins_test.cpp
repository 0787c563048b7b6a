// zip_unzip over archives made here with libzip, load_csv's argument check, the command-line words and
// environment variables, and the file family's registration order.
#include "file_area_fixture.h"

#include <zip.h>

#include <algorithm>
#include <vector>

#include "runner/command_line.h"

namespace {

using ZipAndFriends = FileArea;

// Writes an archive of (name, contents) entries; a name ending in '/' is a directory.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // ZIP_TRUNCATE drops an archive already at the path, so what is written holds the given
    // entries and nothing older.
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // A directory entry carries no data, so the bytes of such a pair are ignored and no source
        // is made for it. The empty check has to come first, because back() on an empty string is
        // undefined.
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it, and reads it when the archive is closed. The entries must therefore outlive
        // zip_close, which the reference parameter ensures here.
        zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // libzip writes the archive during the close, so an unreadable source or an unwritable path
    // shows up here and not in the calls above.
    ASSERT_EQ(zip_close(z), 0);
}

TEST_F(ZipAndFriends, MissingArchiveGivesZeroAndLogs)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(FReal("zip_unzip", {V_String("none.zip"), V_String("out")}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to open "), std::string::npos);
    EXPECT_NE(out.find("none.zip for decompression\n"), std::string::npos) << out;
}

TEST_F(ZipAndFriends, EmptyEntriesAreCountedAndFilesLandUnderTheDestination)
{
    MakeZip(bundle.File("empty.zip"), {{"d/", ""}, {"e.txt", ""}});
    // The result counts entries, not written files: "d/" and the empty "e.txt" give 2, although
    // neither makes even the destination directory.
    EXPECT_EQ(FReal("zip_unzip", {V_String("empty.zip"), V_String("out")}), 2);
    EXPECT_FALSE(SaveHas("out"));

    // The directory entry counts too, so three entries give 3. "Dest" is looked up as "dest"
    // because save-area names are lowered, and 70000 bytes is more than 64 KiB, so a long entry
    // has to arrive whole.
    MakeZip(bundle.File("data.zip"), {{"d/", ""}, {"d/a.txt", "alpha"}, {"top.bin", std::string(70000, 'z')}});
    EXPECT_EQ(FReal("zip_unzip", {V_String("data.zip"), V_String("Dest")}), 3);
    EXPECT_EQ(Saved("dest/d/a.txt"), "alpha");
    EXPECT_EQ(Saved("dest/top.bin"), std::string(70000, 'z'));
}

TEST_F(ZipAndFriends, EscapingEntriesAreCountedButNotWritten)
{
    // 600 + 1 + 600 makes a name of 1201 characters, with each part longer than the 255 bytes a
    // usual Linux file system allows.
    std::string longName = std::string(600, 'a') + "/" + std::string(600, 'b');
    // Under "out", both "../e" and "d/../../x" would resolve to the save area itself, as "e" and
    // "x", while "/abs" would name the file-system root. "ok" sits among them to show that a
    // refused entry does not stop the ones after it.
    MakeZip(bundle.File("evil.zip"),
            {{"../e", "1"}, {"/abs", "2"}, {"d/../../x", "3"}, {"ok", "4"}, {longName, "5"}});
    GetSavePrePend();
    testing::internal::CaptureStdout();
    EXPECT_EQ(FReal("zip_unzip", {V_String("evil.zip"), V_String("out")}), 5);
    std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    // The at++ steps past the start of the match just found; without it, find would return the
    // same position for ever.
    for (size_t at = 0; (at = out.find("UNZIP: Failed to write compressed file entry :o", at)) != std::string::npos; at++)
        lines++;
    EXPECT_EQ(lines, 4u) << out; // the long path is cut, not written short
    EXPECT_FALSE(SaveHas("out/" + std::string(600, 'a')));
    EXPECT_EQ(Saved("out/ok"), "4");
    EXPECT_FALSE(SaveHas("e"));
    EXPECT_FALSE(SaveHas("x"));
    struct stat st;
    EXPECT_NE(stat("/abs", &st), 0);
    EXPECT_NE(stat((home + "/.config/x").c_str(), &st), 0);
}

TEST_F(ZipAndFriends, ParametersEnvironmentAndCsv)
{
    ParseCommandLine("-game g.unx -custom word");
    double count = FReal("parameter_count");
    // This has to stop the test on failure, since the string lookups below use the count as an
    // index.
    ASSERT_EQ(count, g_Parameters.count);
    ASSERT_GE(count, 4);
    // Words are numbered from 0: "-game" is 0, "g.unx" 1, "-custom" 2 and "word" 3. An index of -1
    // or of the count itself, one past the last word, gives an empty text and no error.
    EXPECT_EQ(FText("parameter_string", {V_Real(3)}), "word");
    EXPECT_EQ(FText("parameter_string", {V_Real(-1)}), "");
    EXPECT_EQ(FText("parameter_string", {V_Real(count)}), "");
    CommandLine_FreeAll();

    setenv("VANTREL_FILE_TEST", "value", 1);
    EXPECT_EQ(FText("environment_get_variable", {V_String("VANTREL_FILE_TEST")}), "value");
    unsetenv("VANTREL_FILE_TEST");
    EXPECT_EQ(FText("environment_get_variable", {V_String("NO_SUCH_VARIABLE")}), "");

    // An argument of the wrong kind raises an error, while a proper name with no file behind it
    // just returns -1.
    EXPECT_EQ(FRaised("load_csv", {V_Real(3)}), "load_csv - parameter should be a filename");
    EXPECT_EQ(FReal("load_csv", {V_String("none.csv")}), -1);
}

} // namespace

namespace {

// Little-endian fields of a hand-made archive.
void Put(std::string& out, uint32_t value, int bytes)
{
    // The low byte goes first: Put(zip, 0x04034b50, 4) appends 50 4B 03 04. At most 4 bytes may be
    // asked for, as a shift of 32 or more on a uint32_t is undefined.
    for (int i = 0; i < bytes; i++)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// One stored entry whose headers declare `declared` bytes while one byte follows.
std::string ArchiveDeclaring(const std::string& name, uint32_t declared)
{
    std::string zip;
    // The local header: signature, version, flags, method 0 (stored), time, date, checksum, stored
    // size 1, unpacked size `declared`, then the name and extra lengths. That is 30 bytes before
    // the name.
    Put(zip, 0x04034b50, 4);
    Put(zip, 20, 2); Put(zip, 0, 2); Put(zip, 0, 2); Put(zip, 0, 2); Put(zip, 0, 2);
    Put(zip, 0, 4); Put(zip, 1, 4); Put(zip, declared, 4);
    Put(zip, uint32_t(name.size()), 2); Put(zip, 0, 2);
    zip += name;
    zip += "x";
    // The end record needs this offset. For "big.bin" it is 30 header bytes + 7 name bytes + 1
    // data byte = 38.
    uint32_t central = uint32_t(zip.size());
    // The central directory record repeats the sizes of the local header, so both agree on the
    // false length. Its last field is the offset of the local header, which is 0 because the entry
    // comes first.
    Put(zip, 0x02014b50, 4);
    Put(zip, 20, 2); Put(zip, 20, 2); Put(zip, 0, 2); Put(zip, 0, 2); Put(zip, 0, 2); Put(zip, 0, 2);
    Put(zip, 0, 4); Put(zip, 1, 4); Put(zip, declared, 4);
    Put(zip, uint32_t(name.size()), 2); Put(zip, 0, 2); Put(zip, 0, 2); Put(zip, 0, 2); Put(zip, 0, 2);
    Put(zip, 0, 4); Put(zip, 0, 4);
    zip += name;
    // Taken before the end record is appended, so it covers the central record alone: 46 + 7 = 53
    // bytes for "big.bin".
    uint32_t centralSize = uint32_t(zip.size()) - central;
    Put(zip, 0x06054b50, 4);
    Put(zip, 0, 2); Put(zip, 0, 2); Put(zip, 1, 2); Put(zip, 1, 2);
    Put(zip, centralSize, 4); Put(zip, central, 4); Put(zip, 0, 2);
    return zip;
}

TEST_F(ZipAndFriends, EntriesDeclaredAboveTheLimitAreSkipped)
{
    // 0x20000000 is 536870912 bytes, or 512 MiB. The entry has to be turned down on its declared
    // size, and it still counts in the result.
    PutBundle("big.zip", ArchiveDeclaring("big.bin", 0x20000000u));
    testing::internal::CaptureStdout();
    EXPECT_EQ(FReal("zip_unzip", {V_String("big.zip"), V_String("out")}), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("UNZIP: Failed to write compressed file entry :o"), std::string::npos) << out;
    EXPECT_FALSE(SaveHas("out/big.bin"));
    // A short entry whose data does not match its declared length is not left half-written.
    PutBundle("short.zip", ArchiveDeclaring("short.bin", 5));
    testing::internal::CaptureStdout();
    // Five bytes are declared and one is there. The entry is counted, yet no file may stay behind,
    // not even one holding the single byte.
    EXPECT_EQ(FReal("zip_unzip", {V_String("short.zip"), V_String("out")}), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(SaveHas("out/short.bin"));
}

} // namespace
