// The binary-file builtins: the slot cap, refused handles, byte writes and reads, missing files,
// rewrite, and the close at shutdown.
#include "file_area_fixture.h"

#include "data/async_save_load.h"
#include "data/buffer.h"
#include "data/async_post.h"
#include "data/data_setup.h"
#include "net/net_setup.h"
#include "data/http_req_context.h"

namespace {

using BinaryFiles = FileArea;

TEST_F(BinaryFiles, ThirtyOneSlotsThenTheCapAndHandlesOutsideAreRefused)
{
    // Handles start at 1, and all 31 files stay open so that the next open meets the cap.
    for (int i = 1; i <= 31; i++) {
        std::string name = "f" + std::to_string(i);
        ASSERT_EQ(FReal("file_bin_open", {V_String(name.c_str()), V_Real(1)}), i);
    }
    EXPECT_EQ(FRaised("file_bin_open", {V_String("g"), V_Real(1)}), "Cannot open another file (maximum exceeded).");
    // 0 and 32 are the nearest numbers outside the valid handles 1 to 31.
    for (const char* builtin : {"file_bin_position", "file_bin_size", "file_bin_read_byte"})
        for (double h : {0.0, 32.0})
            EXPECT_EQ(FRaised(builtin, {V_Real(h)}), "File is not opened.") << builtin << h;
    for (const char* builtin : {"file_bin_seek", "file_bin_write_byte"})
        for (double h : {0.0, 32.0})
            EXPECT_EQ(FRaised(builtin, {V_Real(h), V_Real(0)}), "File is not opened.") << builtin << h;
    EXPECT_EQ(FRaised("file_bin_close", {V_Real(0)}), "Trying to close unopened file.");
    EXPECT_EQ(FRaised("file_bin_rewrite", {V_Real(32)}), "Trying to rewrite unopened file.");
}

TEST_F(BinaryFiles, WritesLowByteAndReadsBackWithErrorsPastTheEnd)
{
    double w = FReal("file_bin_open", {V_String("d/bytes.bin"), V_Real(1)});
    // Only the low byte is kept: 300 is 0x12C and stores 0x2C, or 44, and -1 stores 0xFF, or 255.
    FCall("file_bin_write_byte", {V_Real(w), V_Real(300)});
    FCall("file_bin_write_byte", {V_Real(w), V_Real(-1)});
    EXPECT_EQ(FReal("file_bin_size", {V_Real(w)}), 2);
    EXPECT_EQ(FRaised("file_bin_read_byte", {V_Real(w)}), "Error reading byte.");
    {
        // Within this scope the same failed read returns 0 and raises nothing; the braces end the
        // scope before the next calls.
        CatchingScope catching;
        EXPECT_EQ(FReal("file_bin_read_byte", {V_Real(w)}), 0);
    }
    FCall("file_bin_close", {V_Real(w)});
    EXPECT_EQ(Saved("d/bytes.bin"), std::string("\x2c\xff", 2));

    double r = FReal("file_bin_open", {V_String("d/bytes.bin"), V_Real(0)});
    EXPECT_EQ(FReal("file_bin_read_byte", {V_Real(r)}), 44);
    EXPECT_EQ(FReal("file_bin_position", {V_Real(r)}), 1);
    EXPECT_EQ(FReal("file_bin_size", {V_Real(r)}), 2);
    // The position is asked for again because measuring the size must not move it; otherwise the
    // next read would miss the byte 255.
    EXPECT_EQ(FReal("file_bin_position", {V_Real(r)}), 1);
    EXPECT_EQ(FReal("file_bin_read_byte", {V_Real(r)}), 255);
    EXPECT_EQ(FRaised("file_bin_read_byte", {V_Real(r)}), "Error reading byte.");
    FCall("file_bin_write_byte", {V_Real(r), V_Real(1)}); // a read handle ignores writes
    FCall("file_bin_close", {V_Real(r)});
    EXPECT_EQ(Saved("d/bytes.bin"), std::string("\x2c\xff", 2));
}

TEST_F(BinaryFiles, ReadWriteChangesInPlaceAndRewriteEmpties)
{
    // The file exists only in the bundle. Opened with mode 2 it can be read and changed, and the
    // result is expected in the save area with the nine untouched bytes kept.
    PutBundle("ten.bin", "0123456789");
    double h = FReal("file_bin_open", {V_String("ten.bin"), V_Real(2)});
    FCall("file_bin_write_byte", {V_Real(h), V_Real('a')});
    // The write left the position at 1, and the seek moves it to the last of the ten bytes.
    FCall("file_bin_seek", {V_Real(h), V_Real(9)});
    EXPECT_EQ(FReal("file_bin_read_byte", {V_Real(h)}), '9');
    FCall("file_bin_close", {V_Real(h)});
    EXPECT_EQ(Saved("ten.bin"), "a123456789");

    double r = FReal("file_bin_open", {V_String("ten.bin"), V_Real(2)});
    // Rewriting leaves nothing to read and puts the next write at the start, so the file ends up
    // as the single byte z.
    FCall("file_bin_rewrite", {V_Real(r)});
    EXPECT_EQ(FRaised("file_bin_read_byte", {V_Real(r)}), "Error reading byte.");
    FCall("file_bin_write_byte", {V_Real(r), V_Real('z')});
    FCall("file_bin_close", {V_Real(r)});
    EXPECT_EQ(Saved("ten.bin"), "z");
}

TEST_F(BinaryFiles, MissingFileForReadingIsLogged)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(FReal("file_bin_open", {V_String("none.bin"), V_Real(0)}), -1);
    // The line is searched for, not compared whole, so other console output does not matter.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error opening binary file none.bin\n"), std::string::npos);
}

TEST_F(BinaryFiles, ShutdownWritesFilesNeverClosed)
{
    double h = FReal("file_bin_open", {V_String("unclosed.bin"), V_Real(1)});
    FCall("file_bin_write_byte", {V_Real(h), V_Real(7)});
    // No file_bin_close came before this, so the byte reaches the disk through this call alone,
    // and the handle is refused afterwards.
    File_CloseAllBinary();
    EXPECT_EQ(Saved("unclosed.bin"), "\x07");
    EXPECT_EQ(FRaised("file_bin_size", {V_Real(h)}), "File is not opened.");
}

} // namespace

namespace {

// The contexts waiting on the shared request list.
int32_t WaitingRequests()
{
    // The guard is held for the whole walk, so the list cannot change under the loop.
    HttpMutexGuard lock;
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* c = g_HttpRequestList; c; c = c->next)
        n++;
    return n;
}

TEST_F(BinaryFiles, ShutdownLeavesPendingRequestsToTheirOwnPass)
{
    int32_t buffer = Buffer_New(4, BUFFER_GROW, 1);
    // The save stays on the shared request list; the count of 1 before and after
    // File_CloseAllBinary shows that closing files does not touch it.
    ASSERT_GE(AsyncSaveLoad_Save(buffer, "pending.sav", 0, 4), 0);
    ASSERT_EQ(WaitingRequests(), 1);
    File_CloseAllBinary();
    EXPECT_EQ(WaitingRequests(), 1);
    AsyncQueue_FreeAll();
    AsyncSaveLoad_FreeAll();
    // The request was made on this buffer, so the buffer is freed after both passes.
    Buffer_Free(buffer);
}

} // namespace
