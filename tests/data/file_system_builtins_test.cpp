// The file-system and name builtins: bundle and save-area lookups, copies, searches, name parts, and
// the confinement of every name to the save area and the bundle.
#include "file_area_fixture.h"

#include "os/load_save.h"

namespace {

using FileSystem = FileArea;

TEST_F(FileSystem, BundleFilesExistButAreNeverDeleted)
{
    PutBundle("only.txt", "b");
    // The asked name differs from the file in case, and the lookup still finds it because names
    // are lowered first.
    EXPECT_EQ(FReal("file_exists", {V_String("ONLY.txt")}), 1);
    // A 0 alone could hide a deletion, so the bundle file is read back as well. The save-area file
    // below goes through the same call and does vanish.
    EXPECT_EQ(FReal("file_delete", {V_String("only.txt")}), 0);
    EXPECT_EQ(ReadWholeFile(bundle.File("only.txt")), "b");
    PutSave("mine.txt", "s");
    EXPECT_EQ(FReal("file_delete", {V_String("mine.txt")}), 1);
    EXPECT_EQ(FReal("file_exists", {V_String("mine.txt")}), 0);
    EXPECT_EQ(FReal("file_exists", {V_String("nothing.txt")}), 0);
}

TEST_F(FileSystem, RenameMovesSaveFilesAndLeavesOthersUndefined)
{
    PutSave("a.txt", "1");
    EXPECT_EQ(FReal("file_rename", {V_String("a.txt"), V_String("b.txt")}), 1);
    EXPECT_EQ(Saved("b.txt"), "1");
    // The first rename moved a.txt away, so this source is gone. The builtin then leaves its
    // result unwritten instead of returning 0, which is why the raw value is fetched and tested.
    RValue r = FCall("file_rename", {V_String("a.txt"), V_String("c.txt")});
    EXPECT_TRUE(Builtin_Unwritten(r));
}

TEST_F(FileSystem, CopyMakesDirectoriesAndNeverTruncatesItself)
{
    PutBundle("src.txt", "bundle bytes");
    // file_copy returns 0 for success and -1 for failure, unlike file_delete and file_rename,
    // where 1 means success. The destination's missing directories are made on the way.
    EXPECT_EQ(FReal("file_copy", {V_String("src.txt"), V_String("deep/er/Copy.txt")}), 0);
    EXPECT_EQ(Saved("deep/er/copy.txt"), "bundle bytes");

    PutSave("same.txt", "keep me");
    // Both names lower to the same path. Opening the destination for writing would empty the
    // source before it was read.
    EXPECT_EQ(FReal("file_copy", {V_String("same.txt"), V_String("SAME.txt")}), 0);
    EXPECT_EQ(Saved("same.txt"), "keep me");
    // A hard link gives the same file a second path, so comparing names cannot tell that source
    // and destination are one. The copy has to notice that the files themselves are the same.
    ASSERT_EQ(link((SaveDir() + "same.txt").c_str(), (SaveDir() + "alias.txt").c_str()), 0);
    EXPECT_EQ(FReal("file_copy", {V_String("same.txt"), V_String("alias.txt")}), 0);
    EXPECT_EQ(Saved("same.txt"), "keep me");

    testing::internal::CaptureStdout();
    EXPECT_EQ(FReal("file_copy", {V_String("missing"), V_String("x")}), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to open source file missing\n"), std::string::npos);
}

TEST_F(FileSystem, FindListsSaveMatchesFirstEachNameOnce)
{
    PutSave("a.txt", "");
    PutBundle("a.txt", "");
    PutBundle("b.txt", "");
    PutBundle("c.dat", "");
    // With no search started yet, asking for the next match gives an empty text and no error.
    EXPECT_EQ(FText("file_find_next"), "");
    // a.txt lies in both places and is listed once, from the save area; b.txt follows from the
    // bundle, and c.dat does not match the pattern.
    EXPECT_EQ(FText("file_find_first", {V_String("*.txt"), V_Real(0)}), "a.txt");
    EXPECT_EQ(FText("file_find_next"), "b.txt");
    EXPECT_EQ(FText("file_find_next"), "");
    // Asking again after the end keeps giving an empty text; the search does not start over.
    EXPECT_EQ(FText("file_find_next"), "");
    FCall("file_find_close");
    EXPECT_EQ(FText("file_find_next"), "");
    EXPECT_EQ(FText("file_find_first", {V_String("*.none"), V_Real(0)}), "");
}

TEST_F(FileSystem, FindConvertsNamesFromTheLocaleCharacterSet)
{
    const char* old = std::getenv("LANG");
    // The text is copied because the pointer from getenv may stop being valid once setenv changes
    // the variable.
    std::string saved = old ? old : "";
    setenv("LANG", "en_GB.ISO-8859-1", 1);
    // In ISO-8859-1 the byte E9 is an accented e, whose UTF-8 form is the two bytes C3 A9. The
    // name is thus found as raw bytes on disk and handed out as UTF-8.
    PutBundle("caf\xE9.dat", "");
    std::string found = FText("file_find_first", {V_String("*.dat"), V_Real(0)});
    // An unset LANG is put back as unset, not as an empty text, so later tests see the environment
    // they would have had.
    if (old)
        setenv("LANG", saved.c_str(), 1);
    else
        unsetenv("LANG");
    EXPECT_EQ(found, "caf\xC3\xA9.dat");
}

TEST_F(FileSystem, NameParts)
{
    // The extension starts at the last dot of the whole name, even when that dot is in a
    // directory: "dir.d/file" gives ".d/file". Changing an extension cuts from that dot and
    // appends the new one as given, so "a.bin" with "txt" gives "atxt"; a name without a dot gets
    // one added, so "a" with "txt" gives "a.txt".
    struct Row {
        const char* builtin;
        const char* name;
        const char* extension; // null: one argument
        const char* want;
    } rows[] = {
        {"filename_ext", "dir.d/file", nullptr, ".d/file"},
        {"filename_ext", "file", nullptr, ""},
        {"filename_ext", "archive.tar.gz", nullptr, ".gz"},
        {"filename_name", "a\\b/c.txt", nullptr, "c.txt"},
        {"filename_drive", "C:/a", nullptr, "C:/a"},
        {"filename_path", "x/y.z", nullptr, "x/"},
        {"filename_dir", "x/y.z", nullptr, "x"},
        {"filename_dir", "x//y", nullptr, "x"},
        {"filename_path", "nowhere.z", nullptr, ""},
        {"filename_change_ext", "a.bin", "txt", "atxt"},
        {"filename_change_ext", "a.bin", ".txt", "a.txt"},
        {"filename_change_ext", "a", "txt", "a.txt"},
        {"filename_change_ext", "a", ".txt", "a.txt"},
        {"filename_change_ext", "a", "", "a"},
    };
    for (const Row& row : rows) {
        // A null extension picks the call with one argument. An empty one is a real second
        // argument, as the last row needs.
        std::string got = row.extension ? FText(row.builtin, {V_String(row.name), V_String(row.extension)})
                                        : FText(row.builtin, {V_String(row.name)});
        EXPECT_EQ(got, row.want) << row.builtin << "(" << row.name << ")";
    }
    // Now the bare name belongs to an existing save-area file, so its path is the save area's full
    // directory. For "nowhere.z" in the table, which has no file, the path was empty.
    PutSave("y.z", "");
    std::string path = FText("filename_path", {V_String("y.z")});
    EXPECT_EQ(path.back(), '/');
    EXPECT_NE(path.find(".config/files"), std::string::npos) << path;
    EXPECT_EQ(FReal("file_attributes", {V_String("y.z"), V_Real(0)}), 0);
}

// Keeps a file with known contents in the directory just above the save area, where "../x" would
// lead. A builtin that let a climbing name through would read, change or delete that file.
struct Confinement : FileArea {
    std::string sentinel;
    void SetUp() override
    {
        // The order matters: the base SetUp provides `home`, and std::ofstream makes no
        // directories, so the save area has to be set up before the sentinel can be written beside
        // it.
        FileArea::SetUp();
        GetSavePrePend();
        sentinel = home + "/.config/x";
        std::ofstream(sentinel) << "secret";
    }
    void ExpectSentinelUntouched()
    {
        // Checks both kinds of escape: x must keep its bytes, and y, the target of the climbing
        // file_copy, must not have come into being.
        EXPECT_EQ(ReadWholeFile(sentinel), "secret");
        struct stat st;
        EXPECT_NE(stat((home + "/.config/y").c_str(), &st), 0);
    }
};

TEST_F(Confinement, ClimbingNamesAreRefusedByEveryBuiltin)
{
    // Three spellings of the same place: a plain climb, one that goes down a level and up two, and
    // one with a backslash, which counts as a separator too.
    for (const char* name : {"../x", "a/../../x", "..\\x"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(FReal("file_text_open_read", {V_String(name)}), -1);
        EXPECT_EQ(FReal("file_text_open_write", {V_String(name)}), -1);
        EXPECT_EQ(FReal("file_text_open_append", {V_String(name)}), -1);
        for (double mode : {0.0, 1.0, 2.0})
            EXPECT_EQ(FReal("file_bin_open", {V_String(name), V_Real(mode)}), -1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ERROR!!! :: Failed to open file: "), std::string::npos);
        EXPECT_NE(out.find("Error opening binary file "), std::string::npos);
        EXPECT_EQ(FReal("file_exists", {V_String(name)}), 0);
        EXPECT_EQ(FReal("file_delete", {V_String(name)}), 0);
        EXPECT_EQ(FReal("directory_exists", {V_String(name)}), 0);
        // First the source climbs, then the destination. plain.txt exists for the second call, so
        // its -1 can come from the destination name alone.
        EXPECT_EQ(FReal("file_copy", {V_String(name), V_String("copy.txt")}), -1);
        PutSave("plain.txt", "p");
        EXPECT_EQ(FReal("file_copy", {V_String("plain.txt"), V_String("../y")}), -1);
        EXPECT_EQ(FText("file_find_first", {V_String("../*"), V_Real(0)}), "");
        EXPECT_EQ(FReal("zip_unzip", {V_String(name), V_String("out")}), 0);
        // ini_open reports nothing here, so a value is written and the ini closed: the close is
        // when a changed ini goes to its file, and the sentinel check would then see the damage.
        FCall("ini_open", {V_String(name)});
        FCall("ini_write_string", {V_String("s"), V_String("k"), V_String("v")});
        FCall("ini_close");
        ExpectSentinelUntouched();
    }
    EXPECT_FALSE(SaveHas("copy.txt"));
}

TEST_F(Confinement, AbsoluteNamesAreRefusedWithoutHome)
{
    // SetUp has already worked out the save area with HOME in place. Its prefix is cleared as
    // well, so that the calls below run with neither a home directory nor a remembered save area.
    unsetenv("HOME");
    SavePrePend_Set(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FReal("file_exists", {V_String(sentinel.c_str())}), 0);
    EXPECT_EQ(FReal("file_text_open_read", {V_String(sentinel.c_str())}), -1);
    // The sentinel exists and can be written, so a refusal here comes from the name and not from a
    // missing file.
    double w = FReal("file_text_open_write", {V_String(sentinel.c_str())});
    EXPECT_EQ(w, -1);
    EXPECT_EQ(FReal("file_bin_open", {V_String(sentinel.c_str()), V_Real(2)}), -1);
    EXPECT_EQ(FReal("file_delete", {V_String(sentinel.c_str())}), 0);
    testing::internal::GetCapturedStdout();
    ExpectSentinelUntouched();
}

TEST_F(Confinement, UnrestrictedPathsAndAllowedDirectoriesStillWork)
{
    TempDir outside;
    std::string target = outside.File("Free.txt");
    // The switch is global and goes back on before the check, so later tests stay confined. The
    // close must happen while it is off, because a text file reaches the disk when it is closed.
    SaveArea_SetSandbox(false);
    double h = FReal("file_text_open_write", {V_String(target.c_str())});
    FCall("file_text_write_string", {V_Real(h), V_String("free")});
    FCall("file_text_close", {V_Real(h)});
    SaveArea_SetSandbox(true);
    // Read back as "Free.txt" with its capital letter: a full path outside the save area is not
    // lowered as save-area names are.
    EXPECT_EQ(ReadWholeFile(target), "free");

    TempDir allowed;
    // The sandbox is on again, so the write below gets through by this entry alone.
    Whitelist_Add(&g_AllowedPaths, (allowed.Path() + "/").c_str(), true);
    std::string listed = allowed.File("Listed.bin");
    double b = FReal("file_bin_open", {V_String(listed.c_str()), V_Real(1)});
    // 65 is the character code of "A", the text expected in the file.
    FCall("file_bin_write_byte", {V_Real(b), V_Real(65)});
    FCall("file_bin_close", {V_Real(b)});
    EXPECT_EQ(ReadWholeFile(listed), "A");
}

} // namespace
