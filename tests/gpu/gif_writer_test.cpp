// The GIF writer on the GL test window: the table of ids, background colours, fixed-palette and
// quantised frames from real surfaces, the bytes giflib writes, and the file read back with giflib.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "gpu/gif_quantise.h"
#include "gpu/gif_writer.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "support/scratch_home.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

using GifBuiltin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Builds GIFs through the script builtins and checks them twice, as raw bytes and as decoded by
// giflib. A case fills a surface, opens a GIF, adds the surface as frames and saves, which gives
// up the GIF's id. CallGif passes its numbers as real arguments and expects a real back, so calls
// with a string argument go round it. GIFs, buffers and surfaces live in global tables, which are
// emptied between cases because the expected ids depend on it. The last test runs the colour
// learning alone, without a window.
double CallGif(GifBuiltin f, std::vector<double> numbers)
{
    std::vector<RValue> args;
    for (double x : numbers)
        args.push_back(V_Real(x));
    RValue result = Builtin_CallFunction(f, std::move(args));
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    return result.real;
}

// A surface of the size, every pixel from colourAt(x, y) as 0xBBGGRR, opaque.
template <typename F>
int32_t FilledSurface(int32_t w, int32_t h, F colourAt)
{
    int32_t surface = Surface_Create(w, h, -1);
    EXPECT_GE(surface, 0);
    // Four bytes a pixel with no padding between rows, matching the pointer that steps on by 4
    // through both loops.
    int32_t buffer = Buffer_New(w * h * 4, BUFFER_FIXED, 1);
    uint8_t* p = Buffer_Get(buffer)->m_data;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++, p += 4) {
            uint32_t c = colourAt(x, y);
            // The low byte is red, so 0x3264C8 is stored as C8 64 32 FF.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
            p[3] = 0xFF;
        }
    }
    Buffer_Get(buffer)->SetSurface(surface, 0);
    // The pixels are in the surface by now, and a buffer left behind would upset the live-buffer
    // counts in the save test.
    Buffer_Free(buffer);
    return surface;
}

// Saves the GIF into a buffer and returns a copy of its bytes. The id is free afterwards, so a GIF
// can be saved only once, and the buffer is freed here too. A failed save gives an empty string.
std::string SavedBytes(int32_t gif)
{
    int32_t buffer = static_cast<int32_t>(CallGif(F_GifSaveBuffer, {double(gif)}));
    EXPECT_GE(buffer, 0);
    IBuffer* b = Buffer_Get(buffer);
    if (!b)
        return "";
    // Only the used part counts, since the buffer may be larger than what was written.
    std::string bytes(reinterpret_cast<const char*>(b->m_data), size_t(b->m_usedSize));
    Buffer_Free(buffer);
    return bytes;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// The file decoded by giflib from memory.
struct ReadBack {
    // Declared ahead of gif, and filled first, because DGifOpen already calls Read for the header
    // from inside the constructor. giflib keeps the pointer to this object as its user data, so a
    // ReadBack must stay where it was built.
    std::string bytes;
    size_t at = 0;
    GifFileType* gif = nullptr;

    explicit ReadBack(std::string file) : bytes(std::move(file))
    {
        int error = 0;
        gif = DGifOpen(this, Read, &error);
        EXPECT_NE(gif, nullptr) << error;
        if (gif) {
            // Decodes every frame at once into SavedImages, which Delay and Colour then index.
            EXPECT_EQ(DGifSlurp(gif), GIF_OK) << gif->Error;
        }
    }
    ~ReadBack()
    {
        if (gif)
            DGifCloseFile(gif, nullptr);
    }
    // Hands giflib the next n bytes, or fewer at the end of the data, which it takes as a read
    // error. The position never passes the size, so the subtraction cannot wrap.
    static int Read(GifFileType* g, GifByteType* out, int n)
    {
        auto* self = static_cast<ReadBack*>(g->UserData);
        size_t take = std::min(size_t(n), self->bytes.size() - self->at);
        std::memcpy(out, self->bytes.data() + self->at, take);
        self->at += take;
        return int(take);
    }
    // The frame's delay in hundredths of a second, from its graphics control extension. A frame
    // without one fails the check.
    int Delay(int frame)
    {
        GraphicsControlBlock gcb{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, frame, &gcb), GIF_OK);
        return gcb.DelayTime;
    }
    // Looks the pixel's index up in the frame's own colour table, or in the global one if the
    // frame has none. Coordinates are relative to the frame.
    GifColorType Colour(int frame, int x, int y)
    {
        const SavedImage& image = gif->SavedImages[frame];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        return map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
    }
};

class GifWriter : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        // Ids are handed out from 0, so a GIF left open by an earlier test would shift the ones
        // expected here.
        Gif_FreeAll();
    }
    void TearDown() override
    {
        Gif_FreeAll();
        Buffer_FreeAll();
        Surface_FreeAll();
    }
};

TEST_F(GifWriter, IdsAreTheLowestFreeEntriesAndSizesAreChecked)
{
    EXPECT_EQ(CallGif(F_GifOpen, {320, 240}), 0);
    EXPECT_EQ(CallGif(F_GifOpen, {320, 240}), 1);
    // Saving frees entry 0 while 1 stays open, so the next open gets 0 again and the one after it
    // gets 2.
    SavedBytes(0);
    EXPECT_EQ(CallGif(F_GifOpen, {320, 240}), 0);
    EXPECT_EQ(CallGif(F_GifOpen, {10, 10}), 2);
    EXPECT_EQ(Raised([] { CallGif(F_GifOpen, {320}); }), "gif_open: must specify dimensions for gif");
    // Zero and negative sides are refused, and so is 65536, one more than the format's 16-bit size
    // fields hold. 1e10 does not fit an int32 at all, and the last pair has a positive product,
    // 2147483648, that overflows one.
    for (auto [w, h] : {std::pair{0.0, 10.0}, {10.0, -1.0}, {65536.0, 1.0}, {1.0, 1e10}, {-2147483648.0, -1.0}})
        EXPECT_EQ(CallGif(F_GifOpen, {w, h}), -1) << w << " x " << h;
    // Neither id is open: 7 was never handed out and -1 cannot be.
    EXPECT_EQ(CallGif(F_GifSaveBuffer, {7}), -1);
    EXPECT_EQ(CallGif(F_GifSaveBuffer, {-1}), -1);
}

TEST_F(GifWriter, BackgroundColoursTakeTheirFixedPaletteIndex)
{
    struct Case {
        double colour;
        uint8_t index;
    } cases[] = {{0x0000FF, 224}, {0xFF0000, 3}, {0xFFFFFF, 255}, {0x000000, 0}};
    for (const Case& c : cases) {
        int32_t gif = static_cast<int32_t>(CallGif(F_GifOpen, {4, 4, c.colour}));
        std::string bytes = SavedBytes(gif);
        ASSERT_GT(bytes.size(), 13u);
        // The background index follows the 6-byte signature, two 2-byte sizes and the packed byte,
        // at offset 11 of the 13-byte header.
        EXPECT_EQ(uint8_t(bytes[11]), c.index) << c.colour;
    }
}

TEST_F(GifWriter, FixedPaletteFramesAndTheFileLayout)
{
    int32_t surface = FilledSurface(40, 20, [](int32_t, int32_t) { return 0x3264C8u; }); // R 200, G 100, B 50
    int32_t gif = static_cast<int32_t>(CallGif(F_GifOpen, {40, 20, 0xFFFFFF}));
    // The arguments after the ids are the delay, the x and y offsets and the quantise switch. Its
    // 0 selects the fixed palette; calls that leave it out get a quantised frame.
    EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif), double(surface), 4, 0, 0, 0}), 0);
    EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif), double(surface), 300, 10, 0, 0}), 0);
    // An unknown GIF and an unknown surface each give -1, and the frame count further down shows
    // that neither added anything.
    EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif + 5), double(surface), 4}), -1);
    EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif), double(surface + 99), 4}), -1);
    // A surface whose pixels cannot be read adds no frame, and says so.
    CSurface* record = Surface_Get(surface);
    const int32_t page = record->texturePage;
    // Page -1 stands for a surface without a readable texture. The real page is put back below, so
    // the surface is whole again when it is freed.
    record->texturePage = -1;
    EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif), double(surface), 4, 0, 0, 0}), -1);
    record->texturePage = page;
    std::string bytes = SavedBytes(gif);

    // The header and the 256-entry table take 13 + 768 = 781 bytes, so the fixed offsets read
    // below stay inside the string.
    ASSERT_GT(bytes.size(), 800u);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    // 0xF7 is 1 111 0 111 in binary: a global table is present, 8 bits per colour, unsorted, 2^(7
    // + 1) = 256 entries.
    EXPECT_EQ(uint8_t(bytes[10]), 0xF7);
    // Global table entry 204 = r 6, g 3, b 0: levels 207, 111, 31.
    EXPECT_EQ(uint8_t(bytes[13 + 204 * 3]), 207);
    EXPECT_EQ(uint8_t(bytes[13 + 204 * 3 + 1]), 111);
    EXPECT_EQ(uint8_t(bytes[13 + 204 * 3 + 2]), 31);
    EXPECT_EQ(Count(bytes, "NETSCAPE2.0"), 2u);
    // The delay is stored low byte first, so 4 is 04 00 and 300 is 2C 01. The lengths are given
    // because the patterns contain zero bytes, where a plain C string would end.
    EXPECT_EQ(Count(bytes, std::string("\x21\xF9\x04\x00\x04\x00\xFF", 7)), 1u);
    EXPECT_EQ(Count(bytes, std::string("\x21\xF9\x04\x00\x2C\x01\xFF", 7)), 1u);
    // The image descriptor: 0x2C, left 0, top 0, 40 × 20, packed 0x00 (no local table).
    EXPECT_EQ(Count(bytes, std::string("\x2C\x00\x00\x00\x00\x28\x00\x14\x00\x00", 10)), 2u);
    EXPECT_EQ(uint8_t(bytes.back()), 0x3B);

    ReadBack file(bytes);
    ASSERT_NE(file.gif, nullptr);
    ASSERT_EQ(file.gif->ImageCount, 2);
    EXPECT_EQ(file.Delay(0), 4);
    EXPECT_EQ(file.Delay(1), 300);
    for (int frame = 0; frame < 2; frame++)
        EXPECT_EQ(file.gif->SavedImages[frame].ImageDesc.ColorMap, nullptr);
    const GifByteType* first = file.gif->SavedImages[0].RasterBits;
    const GifByteType* shifted = file.gif->SavedImages[1].RasterBits;
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 40; x++) {
            ASSERT_EQ(first[y * 40 + x], 204) << x << "," << y;
            // The x offset of 10 moves the picture left, leaving columns 0 to 29 with the
            // surface's colour. The last 10 lie past its edge and take the background, white,
            // index 255.
            ASSERT_EQ(shifted[y * 40 + x], x < 30 ? 204 : 255) << x << "," << y;
        }
    }
}

TEST_F(GifWriter, QuantisedQuadrantsGetFourCloseColours)
{
    const uint32_t quadrant[4] = {0x0000E0, 0x00C000, 0xD00000, 0x20E0F0};
    // Quadrants are numbered row by row, so (40, 10) falls in 0 × 2 + 1 = 1, the green one.
    int32_t surface = FilledSurface(64, 64, [&](int32_t x, int32_t y) { return quadrant[(y / 32) * 2 + x / 32]; });
    int32_t gif = static_cast<int32_t>(CallGif(F_GifOpen, {64, 64}));
    EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif), double(surface), 2}), 0);
    std::string bytes = SavedBytes(gif);
    // Sizes 0x40 are 64, and the packed byte 0x87 announces a local table of 2^(7 + 1) = 256
    // entries, not interlaced.
    EXPECT_EQ(Count(bytes, std::string("\x2C\x00\x00\x00\x00\x40\x00\x40\x00\x87", 10)), 1u);

    ReadBack file(bytes);
    ASSERT_NE(file.gif, nullptr);
    ASSERT_EQ(file.gif->ImageCount, 1);
    ASSERT_NE(file.gif->SavedImages[0].ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(file.gif->SavedImages[0].ImageDesc.ColorMap->ColorCount, 256);
    std::vector<int> indices;
    for (int q = 0; q < 4; q++) {
        int x = (q % 2) * 32 + 16, y = (q / 2) * 32 + 16;
        indices.push_back(file.gif->SavedImages[0].RasterBits[y * 64 + x]);
        GifColorType c = file.Colour(0, x, y);
        // The palette is learned from the pixels, so a colour comes back near its source but not
        // exactly.
        EXPECT_NEAR(c.Red, int(quadrant[q] & 0xFF), 32) << q;
        EXPECT_NEAR(c.Green, int((quadrant[q] >> 8) & 0xFF), 32) << q;
        EXPECT_NEAR(c.Blue, int((quadrant[q] >> 16) & 0xFF), 32) << q;
        // The whole quadrant shares its index.
        for (int yy = (q / 2) * 32; yy < (q / 2) * 32 + 32; yy++)
            for (int xx = (q % 2) * 32; xx < (q % 2) * 32 + 32; xx++)
                ASSERT_EQ(file.gif->SavedImages[0].RasterBits[yy * 64 + xx], indices.back()) << xx << "," << yy;
    }
    // Four different colours must not be merged, so each pair of indices is compared.
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++)
            EXPECT_NE(indices[size_t(a)], indices[size_t(b)]);
}

TEST_F(GifWriter, SmallQuantisedFramesAreRefusedUnlessErrorsAreCaught)
{
    int32_t surface = FilledSurface(20, 20, [](int32_t x, int32_t) { return x < 10 ? 0xFFFFFFu : 0x0000FFu; });
    int32_t gif = static_cast<int32_t>(CallGif(F_GifOpen, {20, 20}));
    // The raised error leaves the GIF open and without a frame: the later call uses the same id,
    // and the file ends up with one image.
    EXPECT_EQ(Raised([&] { CallGif(F_GifAddSurface, {double(gif), double(surface), 1}); }), "Gif too small");
    {
        // While errors are caught the same call goes on and adds the frame. The braces end the
        // scope before the file is read back.
        CatchingScope catching;
        EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif), double(surface), 1}), 0);
    }
    ReadBack file(SavedBytes(gif));
    ASSERT_NE(file.gif, nullptr);
    ASSERT_EQ(file.gif->ImageCount, 1);
    GifColorType white = file.Colour(0, 2, 2), red = file.Colour(0, 15, 2);
    EXPECT_EQ(white.Red, 255);
    EXPECT_EQ(white.Blue, 255);
    EXPECT_EQ(red.Red, 255);
    EXPECT_LT(red.Blue, 40);
}

// Opens the window itself rather than through the fixture, so it also has to empty the GIF, buffer
// and surface tables at its end. The home directory lies inside the temporary one and is declared
// after it, so it is destroyed first.
TEST(GifSave, WritesTheFileIntoTheSaveArea)
{
    ASSERT_TRUE(GLFixture_Open(640, 480));
    TempDir dir;
    ScratchHome home;
    ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "gifgame"));
    Gif_FreeAll();
    int32_t surface = FilledSurface(8, 8, [](int32_t, int32_t) { return 0x00FF00u; });
    int32_t gif = static_cast<int32_t>(CallGif(F_GifOpen, {8, 8}));
    EXPECT_EQ(CallGif(F_GifAddSurface, {double(gif), double(surface), 1, 0, 0, 0}), 0);
    // Called without CallGif because the second argument is a string.
    RValue result = Builtin_CallFunction(F_GifSave, {V_Real(gif), V_String("clips/first.gif")});
    EXPECT_EQ(result.real, 0);
    std::string bytes = ReadWholeFile(SaveArea_PathOf("clips/first.gif"));
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    ReadBack file(bytes);
    ASSERT_NE(file.gif, nullptr);
    EXPECT_EQ(file.gif->ImageCount, 1);
    EXPECT_EQ(CallGif(F_GifOpen, {8, 8}), gif); // the entry is free again
    EXPECT_EQ(Buffer_CountLive(), 1);          // only the new GIF's buffer

    // A name that cannot be written (a directory is there) answers -1 and still frees the entry.
    ASSERT_TRUE(Directory_Create(&SaveArea_PathOf("clips/taken.gif")[0]));
    result = Builtin_CallFunction(F_GifSave, {V_Real(gif), V_String("clips/taken.gif")});
    EXPECT_EQ(result.real, -1);
    // The failed save released the GIF's buffer as well, so a script that ignores the -1 leaks
    // nothing.
    EXPECT_EQ(Buffer_CountLive(), 0);
    EXPECT_EQ(CallGif(F_GifSave, {double(gif)}), -1);
    Gif_FreeAll();
    Buffer_FreeAll();
    Surface_FreeAll();
    home.Close();
}

} // namespace

// Two samples of 60 pixels: the first (black) becomes the background neuron and matches reserved
// neuron 0; the second, at position 499 mod 60 = 19, runs one contest over the learning neurons. Each
// loses 1/1024 of its frequency and gains as bias the frequency it had before (1/256); the winner, the
// learning neuron nearest (30, 20, 10) by summed difference, then gains 1/1024 of frequency and loses
// 1 of bias.
TEST(GifQuantise, OneContestMovesFrequenciesAndBiasesFromTheirOldValues)
{
    std::vector<uint32_t> pixels(60, 10u | 20u << 8 | 30u << 16);
    pixels[0] = 0;
    auto* q = new GifQuantiser;
    GifQuantise_Learn(q, pixels.data(), int32_t(pixels.size()));
    // The frequency before the contest is 1/256; a loss of 1/1024 of it leaves 1/256 - 1/262144.
    // These are sums of powers of two, so a double holds them exactly.
    const double start = 1.0 / 256, decayed = start - start / 1024;
    // Learning neurons start at 3 as an even grey ramp, so 23 is step 20 of it. Between 10 and 30
    // the summed difference from (30, 20, 10) is 20 plus the distance from 20, and neuron 22, at
    // about 19.2, is further off.
    const int32_t winner = 23; // grey level 255 × 20 / 253 = 20.2
    struct Row {
        int32_t neuron;
        double frequency, bias;
    } rows[] = {
        {0, start, 0}, {1, start, 0}, {2, start, 0}, // the reserved neurons take no part
        {3, decayed, start}, {100, decayed, start}, {255, decayed, start},
        {winner, decayed + 1.0 / 1024, start - 1},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(q->frequency[r.neuron], r.frequency) << r.neuron;
        EXPECT_DOUBLE_EQ(q->bias[r.neuron], r.bias) << r.neuron;
    }
    EXPECT_EQ(q->network[2][0] + q->network[2][1] + q->network[2][2], 0); // the background: black
    delete q;
}
