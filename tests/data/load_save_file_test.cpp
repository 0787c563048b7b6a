// Buffer-backed file handles: byte-order marks, append over bundle files, read-write saves, text line
// ends and reads at the end of the data.
#include "file_area_fixture.h"

#include <cstring>

#include "data/buffer.h"
#include "data/load_save_file.h"

namespace {

using Handles = FileArea;

std::string ReadAll(LoadSaveFile* f)
{
    std::string out;
    // A 0xFF byte also reads as -1, so -1 ends the loop only when the end of the file is reported
    // too; otherwise it is stored as a byte.
    for (int32_t c; (c = LoadSave_fgetc(f)) != -1 || !LoadSave_feof(f);)
        out.push_back(char(c));
    return out;
}

TEST_F(Handles, TextModeSkipsByteOrderMarkBinaryKeepsIt)
{
    PutBundle("bom.txt", "\xEF\xBB\xBFhi");
    LoadSaveFile* text = LoadSave_fopen("bom.txt", "rt");
    ASSERT_NE(text, nullptr);
    // The position counts from the start of the file, so skipping the three mark bytes shows as 3.
    EXPECT_EQ(LoadSave_ftell(text), 3);
    EXPECT_EQ(ReadAll(text), "hi");
    EXPECT_TRUE(LoadSave_fclose(text));
    LoadSaveFile* binary = LoadSave_fopen("bom.txt", "rb");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(LoadSave_ftell(binary), 0);
    LoadSave_fclose(binary);
    EXPECT_EQ(LoadSave_fopen("missing.txt", "r"), nullptr);
}

TEST_F(Handles, AppendOnBundleFileSavesBundleBytesThenNewOnes)
{
    PutBundle("log.txt", "old");
    LoadSaveFile* f = LoadSave_fopen("log.txt", "a+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave_fwrite("new", 1, 3, f), 3);
    EXPECT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(Saved("log.txt"), "oldnew");
    // Writes go to the save area, so the bundle's own copy keeps its old content.
    EXPECT_EQ(ReadWholeFile(bundle.File("log.txt")), "old");
}

TEST_F(Handles, ReadWriteKeepsTheWholeFileAndWriteStartsEmpty)
{
    PutSave("ten.bin", "0123456789");
    LoadSaveFile* f = LoadSave_fopen("ten.bin", "rw");
    ASSERT_NE(f, nullptr);
    // Writing starts at position 0 and replaces "01"; the eight bytes after it must survive the
    // save.
    LoadSave_fwrite("ab", 1, 2, f);
    EXPECT_TRUE(LoadSave_fclose(f));
    EXPECT_EQ(Saved("ten.bin"), "ab23456789");

    LoadSaveFile* w = LoadSave_fopen("ten.bin", "w");
    LoadSave_fwrite("12345", 1, 5, w);
    LoadSave_fclose(w);
    EXPECT_EQ(Saved("ten.bin"), "12345");
}

TEST_F(Handles, PutsStoresBareLineFeedsAsCrLf)
{
    LoadSaveFile* f = LoadSave_fopen("lines.txt", "w");
    // Six characters go in and seven are stored: the bare line feed gains a carriage return, while
    // the existing pair is not doubled.
    EXPECT_EQ(LoadSave_fputs(f, "a\nb\r\nc"), 7);
    EXPECT_EQ(LoadSave_fputs(f, "\nd"), 3);
    EXPECT_EQ(LoadSave_fputs(f, ""), 0);
    LoadSave_fclose(f);
    EXPECT_EQ(Saved("lines.txt"), "a\r\nb\r\nc\r\nd");
}

TEST_F(Handles, GetcAtTheEndGivesMinusOneEveryTime)
{
    PutSave("one.bin", "\x7f\xff");
    LoadSaveFile* f = LoadSave_fopen("one.bin", "rb");
    EXPECT_EQ(LoadSave_fgetc(f), 0x7f);
    EXPECT_EQ(LoadSave_fgetc(f), -1); // a 0xFF byte reads as -1 too
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(LoadSave_fgetc(f), -1);
    // Two bytes plus three reads past the end make 5: the position keeps moving beyond the data.
    EXPECT_EQ(LoadSave_ftell(f), 5);
    EXPECT_TRUE(LoadSave_feof(f));
    EXPECT_TRUE(LoadSave_feoln(f));
    LoadSave_fclose(f);
}

TEST_F(Handles, ReadRealStopsAtTheEndOfTheData)
{
    // "12" directly followed by digits in the buffer's spare room must not be read as a longer number.
    PutSave("n.txt", "12");
    LoadSaveFile* f = LoadSave_fopen("n.txt", "rb");
    f->buffer->Resize(64);
    // The data is two bytes long and the other 62 of the enlarged buffer now hold digits, so
    // reading by buffer size would give a far longer number.
    std::memset(f->buffer->m_data + 2, '7', 62);
    double x = -1;
    EXPECT_EQ(LoadSave_freadreal(f, &x), 2);
    EXPECT_EQ(x, 12);
    // Nothing is left, so no characters are consumed and x is reset to 0 instead of keeping 12.
    EXPECT_EQ(LoadSave_freadreal(f, &x), 0);
    EXPECT_EQ(x, 0);
    LoadSave_fclose(f);
}

TEST_F(Handles, CloseReportsAFailedSave)
{
    GetSavePrePend(); // makes the save area
    // A directory already holds the name, so a file can't be written there. The failure shows up
    // in the result of LoadSave_fclose, where the buffer is saved.
    ASSERT_EQ(mkdir((SaveDir() + "taken").c_str(), 0700), 0);
    LoadSaveFile* f = LoadSave_fopen("taken", "w");
    LoadSave_fwrite("x", 1, 1, f);
    EXPECT_FALSE(LoadSave_fclose(f));
}

} // namespace
