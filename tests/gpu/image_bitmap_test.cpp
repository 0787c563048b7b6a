// TBitmap read from BMP streams (row order, padding, palettes, hostile fields), the loader's frames and
// bitmaps read from compressed stream blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/stream.h"
#include "gpu/image.h"

namespace {

// The value goes in with the host's byte order, which matches BMP's low-byte-first fields on a
// little-endian machine. memcpy is used because offsets such as 10 and 18 are not 4-byte aligned;
// `at` is not checked against the size.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { memcpy(&bytes[at], &value, 2); }

// A BMP file: 54-byte header, the palette for 8 bits, then rows bottom first, each row's bytes from row(y)
// (y counted from the top) padded to 4 bytes.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, int bits, const std::vector<uint8_t>& palette,
    uint8_t (*byteAt)(int32_t x, int32_t y, int32_t i))
{
    // Rounds the row's bits up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 units, so 16 bytes with one of padding.
    const size_t rowBytes = size_t((w * bits + 31) / 32) * 4;
    const size_t offset = 54 + palette.size();
    // The vector starts zeroed, so the padding and every header field not set below, compression
    // among them, read as 0.
    std::vector<uint8_t> file(offset + rowBytes * size_t(h));
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, uint32_t(file.size()));
    Put32(file, 10, uint32_t(offset));
    Put32(file, 14, 40);
    Put32(file, 18, uint32_t(w));
    // A positive height is what marks the rows as stored bottom first.
    Put32(file, 22, uint32_t(h));
    Put16(file, 26, 1);
    Put16(file, 28, uint16_t(bits));
    if (!palette.empty())
        memcpy(&file[54], palette.data(), palette.size());
    for (int32_t y = 0; y < h; y++) {
        // With h = 3, row 0 lands in the last slot, two rows past the offset, and row 2 directly
        // at it.
        uint8_t* row = &file[offset + rowBytes * size_t(h - 1 - y)];
        // Counts bytes, not pixels: at 24 bits, i = 14 is pixel 4, channel 2. `bits` must be a
        // multiple of 8, at least 8, or the division by bits / 8 breaks down.
        for (int32_t i = 0; i < w * bits / 8; i++)
            row[i] = byteAt(i / (bits / 8), y, i % (bits / 8));
    }
    return file;
}

// The stream is laid over the caller's vector. The bitmap comes back whether or not the load
// worked, so tests look at m_block and m_pixels, and the caller deletes it.
TBitmap* LoadBytes(std::vector<uint8_t>& bytes)
{
    CStream stream;
    Stream_InitOver(&stream, bytes.data(), int64_t(bytes.size()));
    TBitmap* bitmap = TBitmap::Create();
    bitmap->LoadFromStream(&stream);
    return bitmap;
}

} // namespace

TEST(BitmapStream, TwentyFourBitRowsArePaddedAndTopFirst)
{
    // Each byte spells out its own place, row * 100 + pixel * 10 + channel. The largest is 200 +
    // 40 + 2 = 242, so nothing wraps and a misplaced byte shows where it came from.
    std::vector<uint8_t> file =
        MakeBmp(5, 3, 24, {}, [](int32_t x, int32_t y, int32_t i) { return uint8_t(y * 100 + x * 10 + i); });
    TBitmap* bitmap = LoadBytes(file);
    ASSERT_NE(bitmap->m_pixels, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 5);
    EXPECT_EQ(bitmap->GetHeight(), 3);
    EXPECT_EQ(bitmap->GetPixelFormat(), BITMAP_FORMAT_24);
    // 15 bytes of pixels plus the file's one byte of padding.
    EXPECT_EQ(bitmap->m_pitch, 16);
    uint8_t* line = nullptr;
    int32_t pitch = 0;
    bitmap->GetScanLine(2, &line, &pitch);
    EXPECT_EQ(pitch, 16);
    EXPECT_EQ(line[0], 200);     // row 2 from the top, pixel 0, blue
    EXPECT_EQ(line[4 * 3 + 2], 242); // pixel 4, red
    bitmap->GetScanLine(0, &line, &pitch);
    EXPECT_EQ(line[3], 10);
    TBitmap::Delete(bitmap);
}

TEST(BitmapStream, EightBitPixelsBecomeWords)
{
    std::vector<uint8_t> palette(1024);
    for (int i = 0; i < 256; i++) {
        // Palette entries are four bytes, blue first. The fourth stays 0 here, yet the converted
        // words below have 0xFF on top, so alpha is not taken from the palette.
        palette[size_t(i * 4 + 0)] = uint8_t(i);       // blue
        palette[size_t(i * 4 + 1)] = uint8_t(255 - i); // green
        palette[size_t(i * 4 + 2)] = 0x40;             // red
    }
    std::vector<uint8_t> file =
        MakeBmp(3, 2, 8, palette, [](int32_t x, int32_t y, int32_t) { return uint8_t(y == 0 ? x : 200 + x); });
    TBitmap* bitmap = LoadBytes(file);
    ASSERT_NE(bitmap->m_pixels, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat(), BITMAP_FORMAT_32);
    // Three 4-byte words; the file's own rows were 4 bytes, three indices and one of padding.
    EXPECT_EQ(bitmap->m_pitch, 12);
    EXPECT_EQ(bitmap->m_blockLength, 52 + 3 * 2 * 4);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(bitmap->m_pixels);
    EXPECT_EQ(words[0], 0xFF40FF00u);
    EXPECT_EQ(words[2], 0xFF40FD02u);
    // The first pixel of row 1 has index 200: blue 0xC8, green 255 - 200 = 0x37, red 0x40.
    EXPECT_EQ(words[3], 0xFF4037C8u);

    // Assign copies the converted block and finds its pixels where they are.
    TBitmap* copy = TBitmap::Create();
    copy->Assign(bitmap);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(copy->m_pixels)[3], 0xFF4037C8u);
    // Two separate blocks, so each bitmap is deleted on its own.
    EXPECT_NE(copy->m_block, bitmap->m_block);
    TBitmap::Delete(copy);
    TBitmap::Delete(bitmap);
}

TEST(BitmapStream, HostileFieldsLeaveItEmpty)
{
    auto anyByte = [](int32_t, int32_t, int32_t) { return uint8_t(7); };
    // One field to overwrite: `at` is its byte offset in the file and `width` the number of bits
    // written there.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        int width; // 16 or 32
    };
    // Each case spoils one field and leaves the rest of a 4 × 4, 24-bit file as made: 54 header
    // bytes and 4 rows of 12. Height 50 would need 600 bytes where 48 exist, and 0xFFFFFFFB is -5
    // as a signed width.
    const Case cases[] = {
        {"signature", 0, 'X', 16},
        {"offset past the end", 10, 100000, 32},
        {"offset inside the header", 10, 20, 32},
        {"height past the rows", 22, 50, 32},
        {"negative width", 18, 0xFFFFFFFBu, 32},
        {"huge width and height", 18, 0x7FFFFFFF, 32},
        {"zero bits", 28, 0, 16},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one spoiled field never hides the effect of the next.
        std::vector<uint8_t> file = MakeBmp(4, 4, 24, {}, anyByte);
        if (c.width == 16)
            Put16(file, c.at, uint16_t(c.value));
        else
            Put32(file, c.at, c.value);
        TBitmap* bitmap = LoadBytes(file);
        EXPECT_EQ(bitmap->m_block, nullptr) << c.name;
        EXPECT_EQ(bitmap->m_pixels, nullptr) << c.name;
        TBitmap::Delete(bitmap);
    }
    // An 8-bit file too short for its palette.
    std::vector<uint8_t> file = MakeBmp(2, 2, 8, std::vector<uint8_t>(1024), anyByte);
    // Only 600 of the palette's 1024 bytes remain, while the header still puts the pixels at 54 +
    // 1024 = 1078.
    file.resize(54 + 600);
    TBitmap* bitmap = LoadBytes(file);
    EXPECT_EQ(bitmap->m_block, nullptr);
    TBitmap::Delete(bitmap);
    std::vector<uint8_t> empty;
    bitmap = LoadBytes(empty);
    EXPECT_EQ(bitmap->m_block, nullptr);
    TBitmap::Delete(bitmap);
}

TEST(BitmapSetup, PitchFollowsFormatAndScanLinesMakeTheBlock)
{
    TBitmap* bitmap = TBitmap::Create();
    // Starting from -1, the three setter calls that follow bring the counter to 2.
    EXPECT_EQ(bitmap->m_changes, -1);
    bitmap->SetPixelFormat(BITMAP_FORMAT_24);
    bitmap->SetWidth(10);
    // Ten pixels of 3 bytes, not rounded up to 4 as rows loaded from a file are.
    EXPECT_EQ(bitmap->m_pitch, 30);
    bitmap->SetPixelFormat(BITMAP_FORMAT_1);
    EXPECT_EQ(bitmap->m_pitch, 1);
    EXPECT_EQ(bitmap->m_changes, 2);
    bitmap->SetPixelFormat(BITMAP_FORMAT_32);
    bitmap->SetHeight(3);
    uint8_t* line = nullptr;
    int32_t pitch = 0;
    // The return value is the start of the pixels, while `line` receives the requested row, here
    // one pitch of 40 bytes further on.
    uint8_t* pixels = bitmap->GetScanLine(1, &line, &pitch);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(line, pixels + 40);
    EXPECT_EQ(bitmap->m_blockLength, 52 + 3 * 40);
    // Rows run from 0 to 2, so row 3 is the first one outside and gives a null line.
    bitmap->GetScanLine(3, &line, &pitch);
    EXPECT_EQ(line, nullptr);
    TBitmap::Delete(bitmap);
}

TEST(BitmapLoaderFrames, OneFrameCopied)
{
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    BitmapLoader* loader = BitmapLoader::CreateFromRGBA(pixels, 3, 2);
    EXPECT_EQ(loader->GetFrameCount(), 1);
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    TBitmap* frame = loader->GetFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 3);
    EXPECT_EQ(frame->GetHeight(), 2);
    EXPECT_EQ(frame->m_pitch, 12);
    // The last pixel of the second row, which is right only if both rows were copied at the
    // 12-byte pitch.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(frame->m_pixels)[5], 6u);
    // The frame has a block apart from the loader's, so it is the caller's to delete.
    EXPECT_NE(frame->m_block, loader->m_frame);
    TBitmap::Delete(frame);
    BitmapLoader::Delete(loader);
    // Null pixels still give a loader, one without frames, and it has to be deleted like any
    // other.
    loader = BitmapLoader::CreateFromRGBA(nullptr, 3, 2);
    EXPECT_EQ(loader->GetFrameCount(), 0);
    EXPECT_EQ(loader->GetFrame(0), nullptr);
    BitmapLoader::Delete(loader);
}

TEST(BitmapStream, ReadFromCompressedBlock)
{
    std::vector<uint8_t> file =
        MakeBmp(2, 2, 32, {}, [](int32_t x, int32_t y, int32_t i) { return uint8_t(x + y * 2 + i * 16); });
    CStream source;
    Stream_Init(&source, 0);
    Stream_WriteBytes(&source, file.data(), int64_t(file.size()));
    CStream stream;
    Stream_Init(&stream, 0);
    // A leading 0 stands for no bitmap: the first read returns null and leaves the position at the
    // 1, which announces the compressed block for the second read.
    Stream_WriteInteger(&stream, 0);
    Stream_WriteInteger(&stream, 1);
    Stream_WriteCompressed(&stream, &source);
    // The writes left the position at the end, so it goes back before reading.
    Stream_SetPosition(&stream, 0);
    EXPECT_EQ(Stream_ReadBitmap(&stream), nullptr);
    TBitmap* bitmap = Stream_ReadBitmap(&stream);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bitmap->m_pixels, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 2);
    EXPECT_EQ(bitmap->m_pixels[0], 0); // top row first
    // Row 1 (8 bytes on), pixel 1 (4 more), channel 1: x + y * 2 + i * 16 = 19.
    EXPECT_EQ(bitmap->m_pixels[8 + 4 + 1], 2 + 1 + 16);
    TBitmap::Delete(bitmap);
    Stream_Free(&stream);
    Stream_Free(&source);
}
