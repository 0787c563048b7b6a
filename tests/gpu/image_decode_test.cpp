// JPEG and GIF decoding of fixtures made here by libjpeg's compressor and giflib's encoder: pixel words,
// transparency, placement on the screen, and cut or foreign bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "support/jpeg_writer.h"
#include "core/memory_manager.h"
#include "gpu/image.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// A w × h JPEG of `components` channels: every pixel the same bytes, or with detail a pattern of the rows
// below the first (so the scan is long enough to cut).
std::vector<uint8_t> MakeJpeg(int w, int h, int components, const uint8_t* pixel, bool detail = false)
{
    size_t rowBytes = size_t(w) * size_t(components);
    std::vector<uint8_t> pixels(rowBytes * size_t(h));
    for (int y = 0; y < h; y++)
        for (size_t i = 0; i < rowBytes; i++)
            pixels[size_t(y) * rowBytes + i] = detail && y > 0 ? uint8_t((i * 37 + size_t(y) * 91) & 0xFF)
                                                               : pixel[i % size_t(components)];
    return Jpeg_Encode(w, h, components, pixels);
}

struct GifImageSpec {
    int left, top, width, height;
    std::vector<uint8_t> indices;
};

int GifWrite(GifFileType* file, const GifByteType* bytes, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// A GIF of a screen with an optional global map of `colours` entries (entry i = (i*10, i*20, i*30)), a
// graphics-control block giving `transparent` (or none when < 0), and one image.
std::vector<uint8_t> MakeGif(int screenW, int screenH, int colours, int transparent, const GifImageSpec& image)
{
    std::vector<uint8_t> bytes;
    int error = 0;
    GifFileType* file = EGifOpen(&bytes, GifWrite, &error);
    ColorMapObject* map = nullptr;
    if (colours > 0) {
        std::vector<GifColorType> entries(static_cast<size_t>(colours));
        for (int i = 0; i < colours; i++)
            entries[size_t(i)] = {GifByteType(i * 10), GifByteType(i * 20), GifByteType(i * 30)};
        map = GifMakeMapObject(colours, entries.data());
    }
    EGifPutScreenDesc(file, screenW, screenH, 8, 0, map);
    if (transparent >= 0) {
        GifByteType gce[4] = {1, 0, 0, GifByteType(transparent)};
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(file, image.left, image.top, image.width, image.height, false, nullptr);
    std::vector<uint8_t> line;
    for (int y = 0; y < image.height; y++) {
        line.assign(image.indices.begin() + y * image.width, image.indices.begin() + (y + 1) * image.width);
        EGifPutLine(file, line.data(), image.width);
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return bytes;
}

uint32_t Word(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t word;
    memcpy(&word, bytes, 4);
    return word;
}

// The same file with its global colour map taken out (the encoder will not write a GIF without a map).
std::vector<uint8_t> WithoutGlobalMap(std::vector<uint8_t> bytes)
{
    const uint8_t packed = bytes[10];
    if ((packed & 0x80) != 0) {
        const size_t size = size_t(3) << ((packed & 7) + 1);
        bytes.erase(bytes.begin() + 13, bytes.begin() + 13 + int64_t(size));
        bytes[10] = uint8_t(packed & ~0x80);
    }
    return bytes;
}

// The global map cut down to 2^bits entries, keeping the image's code size (so indices past it stay).
std::vector<uint8_t> WithShorterGlobalMap(std::vector<uint8_t> bytes, int bits)
{
    const uint8_t packed = bytes[10];
    const size_t size = size_t(3) << ((packed & 7) + 1);
    const size_t kept = size_t(3) << bits;
    bytes.erase(bytes.begin() + 13 + int64_t(kept), bytes.begin() + 13 + int64_t(size));
    bytes[10] = uint8_t((packed & ~7) | (bits - 1));
    return bytes;
}

} // namespace

TEST(JpegDecode, GreyAndColourPixels)
{
    const uint8_t grey = 0x80;
    std::vector<uint8_t> file = MakeJpeg(8, 4, 1, &grey);
    int32_t w = 0, h = 0;
    uint32_t* pixels = JPEG_Decode(file.data(), int64_t(file.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(pixels[0], 0xFF808080u);
    EXPECT_EQ(pixels[31], 0xFF808080u);
    MemoryManager::Free(pixels);

    const uint8_t red[3] = {255, 0, 0};
    file = MakeJpeg(16, 16, 3, red);
    pixels = JPEG_Decode(file.data(), int64_t(file.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels);
    // Red survives top-quality compression within a step or two; alpha is always opaque.
    EXPECT_GE(bytes[0], 250);
    EXPECT_LE(bytes[1], 4);
    EXPECT_LE(bytes[2], 4);
    EXPECT_EQ(bytes[3], 255);
    MemoryManager::Free(pixels);
}

// The RGB that Debian's djpeg writes for a JPEG file: its PPM output without the header.
std::vector<uint8_t> DjpegRgb(const std::vector<uint8_t>& file, int w, int h)
{
    TempDir dir;
    const std::string path = dir.File("four.jpg");
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return {};
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    FILE* pipe = popen(("djpeg -pnm " + path).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr)
        return {};
    std::string ppm;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        ppm.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0) << "djpeg (libjpeg-turbo-progs) runs";
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    EXPECT_EQ(ppm.compare(0, header.size(), header), 0) << ppm.substr(0, 20);
    if (ppm.size() != header.size() + size_t(w) * size_t(h) * 3)
        return {};
    return std::vector<uint8_t>(ppm.begin() + int64_t(header.size()), ppm.end());
}

TEST(JpegDecode, FourChannelImagesBecomeTheRgbDjpegShows)
{
    // Blocks of 8 × 8 so that each colour has blocks of its own: stored (inverted) C, M, Y, K.
    const uint8_t blocks[4][4] = {{255, 255, 255, 255}, {0, 255, 255, 255}, {200, 100, 50, 128}, {90, 180, 30, 0}};
    const int w = 32, h = 8;
    std::vector<uint8_t> stored(size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            memcpy(&stored[(size_t(y) * w + x) * 4], blocks[x / 8], 4);
    for (bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        std::vector<uint8_t> file = Jpeg_Encode(w, h, 4, stored, ycck);
        std::vector<uint8_t> shown = DjpegRgb(file, w, h);
        ASSERT_EQ(shown.size(), size_t(w) * h * 3);
        int32_t width = 0, height = 0;
        uint32_t* pixels = JPEG_Decode(file.data(), int64_t(file.size()), &width, &height);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(width, w);
        ASSERT_EQ(height, h);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels);
        for (int i = 0; i < w * h; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bytes[i * 4 + 0], shown[size_t(i) * 3 + 0]);
            EXPECT_EQ(bytes[i * 4 + 1], shown[size_t(i) * 3 + 1]);
            EXPECT_EQ(bytes[i * 4 + 2], shown[size_t(i) * 3 + 2]);
            EXPECT_EQ(bytes[i * 4 + 3], 255) << "fully opaque";
        }
        if (!ycck) {
            // No ink is white, full black ink is black, and c, m, y are scaled by k.
            EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
            EXPECT_EQ(pixels[8], 0xFFFFFF00u);
            EXPECT_EQ(pixels[16], 0xFF193264u);
            EXPECT_EQ(pixels[24], 0xFF000000u);
        }
        MemoryManager::Free(pixels);
    }
}

TEST(JpegDecode, ForeignBytesRaiseLibjpegsOwnText)
{
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    int32_t w = -1, h = -1;
    EXPECT_EQ(Raised([&] { JPEG_Decode(gif, sizeof(gif), &w, &h); }), "Not a JPEG file: starts with 0x47 0x49");
    CatchingScope catching;
    EXPECT_EQ(JPEG_Decode(gif, sizeof(gif), &w, &h), nullptr);
    EXPECT_TRUE(g_ErrorFlag);
}

TEST(JpegDecode, CutFiles)
{
    const uint8_t grey = 0x40;
    std::vector<uint8_t> file = MakeJpeg(32, 32, 1, &grey, true);
    ASSERT_GT(file.size(), 600u);
    int32_t w = 0, h = 0;
    // Cut inside the header: the read suspends, and nothing is raised.
    EXPECT_EQ(JPEG_Decode(file.data(), 40, &w, &h), nullptr);
    // Cut inside the scan: decoded to the end of the block (ASan sees any read past it), rows made up.
    std::vector<uint8_t> cut(file.begin(), file.begin() + int64_t(file.size()) - 40);
    uint32_t* pixels = JPEG_Decode(cut.data(), int64_t(cut.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(pixels[0], 0xFF404040u);
    MemoryManager::Free(pixels);
}

TEST(JpegDecode, ImagesPastTheCapAreRefused)
{
    const uint8_t grey = 1;
    std::vector<uint8_t> file = MakeJpeg(64, 64, 1, &grey);
    int32_t w = 0, h = 0;
    EXPECT_EQ(JPEG_DecodeLimited(file.data(), int64_t(file.size()), &w, &h, 64 * 63), nullptr);
    EXPECT_EQ(w, 64); // the size is written before the pixels would be made
}

TEST(GifDecode, TransparentIndexAndColours)
{
    GifImageSpec image = {0, 0, 3, 2, {1, 2, 3, 3, 2, 1}};
    std::vector<uint8_t> file = MakeGif(3, 2, 4, 2, image);
    int32_t w = 0, h = 0;
    uint32_t* pixels = GIF_Decode(file.data(), int64_t(file.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    const uint32_t expected[6] = {Word(10, 20, 30, 255), Word(20, 40, 60, 0), Word(30, 60, 90, 255),
        Word(30, 60, 90, 255), Word(20, 40, 60, 0), Word(10, 20, 30, 255)};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pixels[i], expected[i]) << "pixel " << i;
    MemoryManager::Free(pixels);
}

// LZW codes are at least 3 bits and give at most 4096 pixels each: a screen larger than the data could
// ever describe is refused before anything is decoded, and so is a file without an image at all.
TEST(GifDecode, ScreensTheDataCannotFillAreRefused)
{
    int32_t w = 0, h = 0;
    // A header and a trailer only: an 18254 × 2573 screen, no map, no image.
    const uint8_t noImage[] = {'G', 'I', 'F', '8', '9', 'a', 0x4E, 0x47, 0x0D, 0x0A, 0, 0, 0, ';'};
    EXPECT_EQ(GIF_Decode(noImage, sizeof noImage, &w, &h), nullptr);
    std::vector<uint8_t> small = MakeGif(4, 3, 4, -1, {0, 0, 4, 3, std::vector<uint8_t>(12, 1)});
    std::vector<uint8_t> trailerOnly(small.begin(), small.begin() + 6 + 7 + 3 * 4);
    trailerOnly.push_back(';');
    EXPECT_EQ(GIF_Decode(trailerOnly.data(), int64_t(trailerOnly.size()), &w, &h), nullptr) << "no image";

    // One pixel on a 2000 × 2000 screen from a few dozen bytes; the same pixel on a screen its data can
    // describe decodes.
    std::vector<uint8_t> file = MakeGif(2000, 2000, 4, -1, {0, 0, 1, 1, {1}});
    ASSERT_LT(file.size(), 100u);
    EXPECT_EQ(GIF_Decode(file.data(), int64_t(file.size()), &w, &h), nullptr);
    file = MakeGif(300, 300, 4, -1, {0, 0, 1, 1, {1}});
    uint32_t* pixels = GIF_Decode(file.data(), int64_t(file.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], Word(10, 20, 30, 255));
    MemoryManager::Free(pixels);
}

TEST(GifDecode, PlacementMapsAndCuts)
{
    int32_t w = 0, h = 0;
    // No colour map anywhere: zeros over the whole screen.
    std::vector<uint8_t> file = WithoutGlobalMap(MakeGif(4, 3, 4, -1, {0, 0, 4, 3, std::vector<uint8_t>(12, 1)}));
    uint32_t* pixels = GIF_Decode(file.data(), int64_t(file.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w * h, 12);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(pixels[i], 0u);
    MemoryManager::Free(pixels);

    // A 2 × 1 image at (2, 1) on a 4 × 3 screen; index 5 lies past the 4-entry map.
    file = WithShorterGlobalMap(MakeGif(4, 3, 8, -1, {2, 1, 2, 1, {3, 5}}), 2);
    pixels = GIF_Decode(file.data(), int64_t(file.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(pixels[i], i == 6 ? Word(30, 60, 90, 255) : 0u) << "pixel " << i;
    MemoryManager::Free(pixels);

    // An image reaching past the screen is cut at its edge.
    file = MakeGif(2, 2, 4, -1, {1, 1, 3, 3, std::vector<uint8_t>(9, 1)});
    pixels = GIF_Decode(file.data(), int64_t(file.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[3], Word(10, 20, 30, 255));
    MemoryManager::Free(pixels);

    file = MakeGif(4, 3, 4, -1, {0, 0, 4, 3, std::vector<uint8_t>(12, 1)});
    for (size_t cut : {size_t(5), size_t(20), file.size() - 1})
        EXPECT_EQ(GIF_Decode(file.data(), int64_t(cut), &w, &h), nullptr) << "cut at " << cut;
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(GIF_Decode(jpeg, sizeof(jpeg), &w, &h), nullptr);
}
