// The text-file builtins: the slot cap, refused handles, number and line-end writing, line reading,
// opening from strings and files, and the close at shutdown.
#include "data/data_setup.h"
#include "file_area_fixture.h"

namespace {

using TextFiles = FileArea;

TEST_F(TextFiles, ThirtyOneSlotsAndBinaryFilesDoNotCount)
{
    // Binary and text files number their handles separately: this one is 1, and the first text
    // file below is 1 as well.
    double binary = FReal("file_bin_open", {V_String("b.bin"), V_Real(1)});
    EXPECT_EQ(binary, 1);
    // Handles come out in order from 1 to 31, so slot 0 is not handed out and the next open finds
    // no free slot.
    for (int i = 1; i <= 31; i++)
        ASSERT_EQ(FReal("file_text_open_from_string", {V_String("x")}), i);
    EXPECT_EQ(FRaised("file_text_open_from_string", {V_String("x")}), "Cannot open another file (maximum exceeded).");
    {
        // Inside this scope a raised error is recorded in g_ErrorFlag and the call comes back,
        // which lets the test see the -1 the builtin returns along with the error.
        CatchingScope catching;
        EXPECT_EQ(FReal("file_text_open_write", {V_String("y.txt")}), -1);
        EXPECT_TRUE(g_ErrorFlag);
    }
    // Slot 7 is now the one free slot, so the next open has to reuse it.
    FCall("file_text_close", {V_Real(7)});
    EXPECT_EQ(FReal("file_text_open_from_string", {V_String("x")}), 7);
}

TEST_F(TextFiles, HandlesOutsideTheSlotsAreRefusedWithEachMessage)
{
    const char* reading = "File is not opened for reading.";
    const char* writing = "File not opened for writing.";
    struct Row {
        const char* builtin;
        int extra; // 1: a second argument
        const char* message;
    } rows[] = {
        {"file_text_close", 0, "Trying to close text file that has not been opened."},
        {"file_text_eof", 0, reading},
        {"file_text_eoln", 0, reading},
        {"file_text_read_string", 0, reading},
        {"file_text_read_real", 0, reading},
        {"file_text_readln", 0, reading},
        {"file_text_write_string", 1, writing},
        {"file_text_write_real", 1, writing},
        {"file_text_writeln", 0, writing},
    };
    // 0 and 32 lie just outside the slots 1 to 31, one on each side.
    for (const Row& row : rows)
        for (double handle : {0.0, 32.0}) {
            // The builtins that write a value take it as a second argument, so they get one here;
            // the refusal must come from the handle and not from the argument count.
            std::string got = row.extra ? FRaised(row.builtin, {V_Real(handle), V_Real(1)})
                                        : FRaised(row.builtin, {V_Real(handle)});
            EXPECT_EQ(got, row.message) << row.builtin << " " << handle;
        }
    // The wrong direction is refused too; closing a closed slot in range says nothing.
    double w = FReal("file_text_open_write", {V_String("w.txt")});
    // The handle is valid and open, but for writing, and gives the same message as one outside the
    // slots. The next pair checks the opposite direction.
    EXPECT_EQ(FRaised("file_text_read_string", {V_Real(w)}), reading);
    double r = FReal("file_text_open_from_string", {V_String("t")});
    EXPECT_EQ(FRaised("file_text_writeln", {V_Real(r)}), writing);
    EXPECT_EQ(FRaised("file_text_close", {V_Real(30)}), "<none>");
}

TEST_F(TextFiles, WritesNumbersAndLineEnds)
{
    double h = FReal("file_text_open_write", {V_String("out/Numbers.TXT")});
    // A failed open gives -1, with which each later write would raise, so the test stops here.
    ASSERT_GT(h, 0);
    // Each real is followed by one space, which keeps neighbours apart: the three calls give "0.1
    // 0.2 1e+20 " in the shortest form, not with fixed decimals.
    FCall("file_text_write_real", {V_Real(h), V_Real(0.1)});
    FCall("file_text_write_real", {V_Real(h), V_Real(0.2)});
    FCall("file_text_write_real", {V_Real(h), V_Real(1e20)});
    FCall("file_text_writeln", {V_Real(h)});
    // A lone "\n" is written as "\r\n", while a "\r\n" already there is not doubled: "a\nb\r\nc"
    // becomes "a\r\nb\r\nc". The number in the next call is turned into "3" with no space after
    // it.
    FCall("file_text_write_string", {V_Real(h), V_String("a\nb\r\nc")});
    FCall("file_text_write_string", {V_Real(h), V_Real(3)});
    EXPECT_FALSE(SaveHas("out/numbers.txt")); // nothing reaches the disk before the close
    FCall("file_text_close", {V_Real(h)});
    EXPECT_EQ(Saved("out/numbers.txt"), "0.1 0.2 1e+20 \r\na\r\nb\r\nc3");
}

TEST_F(TextFiles, ReadsStringsLinesAndNumbers)
{
    double h = FReal("file_text_open_from_string", {V_String("abc\r\ndef")});
    // Reading a string stops in front of the line end and leaves it there, so eoln is true. It
    // takes readln to step over it, and readln returns what it passed, here "\r\n".
    EXPECT_EQ(FText("file_text_read_string", {V_Real(h)}), "abc");
    EXPECT_EQ(FReal("file_text_eoln", {V_Real(h)}), 1);
    EXPECT_EQ(FText("file_text_readln", {V_Real(h)}), "\r\n");
    EXPECT_EQ(FText("file_text_read_string", {V_Real(h)}), "def");
    EXPECT_EQ(FReal("file_text_eof", {V_Real(h)}), 1);
    EXPECT_EQ(FText("file_text_readln", {V_Real(h)}), "");

    double n = FReal("file_text_open_from_string", {V_String(" 12.5xyz")});
    // Reading a number skips the blank before it and stops at the first character that cannot
    // belong to it, leaving "xyz" for the next read.
    EXPECT_EQ(FReal("file_text_read_real", {V_Real(n)}), 12.5);
    EXPECT_EQ(FText("file_text_read_string", {V_Real(n)}), "xyz");

    // An empty text still opens and gets a usable handle; it is simply at its end from the start.
    double e = FReal("file_text_open_from_string", {V_String("")});
    EXPECT_EQ(FReal("file_text_eof", {V_Real(e)}), 1);
}

TEST_F(TextFiles, OpenFromStringRefusesOtherKinds)
{
    testing::internal::CaptureStdout();
    // A number is not turned into the text "5": the kind is checked before a slot is used, and the
    // result is -1 with a logged line instead of a raised error.
    double h = FReal("file_text_open_from_string", {V_Real(5)});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(h, -1);
    EXPECT_NE(out.find("ERROR!!! :: wrong type for filename\n"), std::string::npos) << out;
}

TEST_F(TextFiles, OpenReadSkipsTheMarkAppendKeepsItAndMissingFilesLog)
{
    // EF BB BF is the UTF-8 byte-order mark. Reading steps over it, so it does not turn up in the
    // first string.
    PutBundle("bom.txt", "\xEF\xBB\xBFline");
    double r = FReal("file_text_open_read", {V_String("BOM.txt")});
    EXPECT_EQ(FText("file_text_read_string", {V_Real(r)}), "line");
    // The file exists just in the bundle at this point. Appending carries its bytes, mark
    // included, over to the save area and adds the new text there.
    double a = FReal("file_text_open_append", {V_String("bom.txt")});
    FCall("file_text_write_string", {V_Real(a), V_String("+")});
    FCall("file_text_close", {V_Real(a)});
    EXPECT_EQ(Saved("bom.txt"), "\xEF\xBB\xBFline+");

    // The save-area copy now comes first.
    PutSave("bom.txt", "saved");
    double s = FReal("file_text_open_read", {V_String("bom.txt")});
    EXPECT_EQ(FText("file_text_read_string", {V_Real(s)}), "saved");

    testing::internal::CaptureStdout();
    EXPECT_EQ(FReal("file_text_open_read", {V_String("nowhere.txt")}), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR!!! :: Failed to open file: nowhere.txt\n"),
              std::string::npos);
}

TEST_F(TextFiles, ShutdownWritesFilesStillOpen)
{
    double h = FReal("file_text_open_write", {V_String("late.txt")});
    FCall("file_text_write_string", {V_Real(h), V_String("kept")});
    // Stands in for the shutdown: text still held in memory is written out, and the slot is
    // released, so the old handle is refused afterwards.
    File_CloseAllText();
    EXPECT_EQ(Saved("late.txt"), "kept");
    EXPECT_EQ(FRaised("file_text_write_string", {V_Real(h), V_String("x")}), "File not opened for writing.");
}

TEST_F(TextFiles, AFailedSaveOnCloseIsLogged)
{
    // The save area has to exist before the mkdir below, which makes one level and no parents.
    GetSavePrePend();
    ASSERT_EQ(mkdir((SaveDir() + "taken").c_str(), 0700), 0);
    // Opening succeeds although a directory has the name, because nothing touches the disk until
    // the close. The failure can therefore be seen in the close alone, as a logged line.
    double h = FReal("file_text_open_write", {V_String("taken")});
    FCall("file_text_write_string", {V_Real(h), V_String("x")});
    testing::internal::CaptureStdout();
    FCall("file_text_close", {V_Real(h)});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR!!! :: Failed to write file: "), std::string::npos) << out;
}

} // namespace
