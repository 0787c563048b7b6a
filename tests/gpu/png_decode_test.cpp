// PNG decoding: sizes under the texture global scale, every colour type to 8-bit RGBA, data that is
// not a PNG or is cut short, the one current decode, and headers beyond the largest texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "gpu/image.h"
#include "gpu/texture_page.h"
#include "png_image.h"

namespace {

// The decoder keeps one current decode and reads a global scale and a size limit, all shared
// between tests. The fixture sets the limit before each test and clears the other two afterwards.
class PNGDecode : public ::testing::Test {
protected:
    // Set anew each time, because some tests raise the limit to 4096 or 16384.
    void SetUp() override { GLTexture_SetMaxSize(2048); }
    void TearDown() override
    {
        // A decode left current would make the next test's decode of other data answer null.
        PNG_FreeDecoded();
        g_TextureGlobalScale = 1;
    }
    // Packs the bytes with red lowest, giving 0xAABBGGRR whatever the machine's byte order. The
    // index is computed in size_t, so large images do not overflow 32 bits.
    static uint32_t Texel(const uint8_t* texels, int32_t width, int32_t x, int32_t y)
    {
        const uint8_t* p = texels + 4 * (size_t(y) * size_t(width) + size_t(x));
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

TEST_F(PNGDecode, TheGlobalScaleHalvesWhileBothSidesAllowIt)
{
    struct Case {
        uint32_t width, height;
        int32_t scale;
        bool allowScale;
        int32_t outWidth, outHeight;
    };
    // Scale 4 halves twice, 256 × 128 to 128 × 64 to 64 × 32, and scale 3 halves only once. An odd
    // side rounds down, 3 to 1, and a side already at 1 stops the halving for both, so 1 × 100
    // keeps its size.
    const Case cases[] = {
        {256, 128, 4, true, 64, 32},
        {256, 128, 8, true, 32, 16},
        {256, 128, 3, true, 128, 64},
        {3, 3, 2, true, 1, 1},
        {1, 100, 2, true, 1, 100},
        {256, 128, 4, false, 256, 128}, // the keep-full-size flag
        {20, 10, 1, true, 20, 10},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = PngImage_Gradient(c.width, c.height);
        g_TextureGlobalScale = c.scale;
        int32_t w = 0, h = 0;
        const uint8_t* texels = PNG_Decode(file.data(), int64_t(file.size()), &w, &h, c.allowScale);
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height << " scale " << c.scale;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height << " scale " << c.scale;
        // Needed inside the loop: the next case has different data, which is refused while this
        // decode is current.
        PNG_FreeDecoded();
    }
}

TEST_F(PNGDecode, HalvingAveragesTwoByTwoBlocks)
{
    std::vector<uint8_t> file = PngImage_Gradient(4, 2);
    g_TextureGlobalScale = 2;
    int32_t w, h;
    const uint8_t* texels = PNG_Decode(file.data(), int64_t(file.size()), &w, &h, true);
    // The averages are cut, not rounded up: red 10 / 4 gives 2, green 2 / 4 gives 0 and blue 12 /
    // 4 gives 3.
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 1);
    // Texels (2..3, 0..1): red (2 + 3 + 2 + 3) / 4, green (0 + 0 + 1 + 1) / 4, blue (2 + 3 + 3 + 4) / 4.
    EXPECT_EQ(Texel(texels, w, 1, 0), 0xFF030002u);
}

TEST_F(PNGDecode, EveryColourTypeBecomesEightBitRGBA)
{
    struct Case {
        const char* name;
        PngLayout layout;
        std::vector<uint32_t> texels; // 0xAABBGGRR, row by row
    };
    // Layouts start as one opaque-format 8-bit RGBA texel, so each one below sets only what
    // differs; the height stays 1 unless given.
    PngLayout grey;
    grey.width = 2;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {0x40, 0xC0};
    PngLayout grey4 = grey;
    // Two 4-bit texels share one byte, the high half first. Each value v widens to v × 17, so the
    // full range reaches 255.
    grey4.bitDepth = 4;
    grey4.rows = {0x3F}; // 3 → 0x33, 15 → 0xFF
    PngLayout palette;
    palette.width = 3;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    palette.rows = {0, 1, 0};
    PngLayout transparent = palette;
    // Only palette entry 0 gets an alpha. Entry 1 lies past the end of the list and stays opaque,
    // as the PNG format lays down.
    transparent.trns = {0};
    PngLayout rgb;
    rgb.width = 2;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    rgb.rows = {1, 2, 3, 4, 5, 6};
    PngLayout greyAlpha;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {0x11, 0x22};
    PngLayout deep;
    deep.bitDepth = 16;
    deep.width = 2;
    // Samples are stored high byte first and the high byte is kept: 0xAB, 0x12, 0x56, 0xFF become
    // the texel 0xFF5612AB.
    deep.rows = {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
    PngLayout interlaced;
    interlaced.interlaced = true;
    // Adam7 works in 8 × 8 blocks, so a side of 9 makes the passes cross into a second, partial
    // block.
    interlaced.width = 9;
    interlaced.height = 9;
    interlaced.colourType = PNG_COLOR_TYPE_RGB;
    std::vector<uint32_t> interlacedTexels;
    for (uint32_t y = 0; y < 9; y++) {
        for (uint32_t x = 0; x < 9; x++) {
            // The rows are given in plain order and libpng splits them into passes. Steps of 20
            // reach 160 without wrapping, so each texel has its own colour and one put in the
            // wrong place shows.
            interlaced.rows.insert(interlaced.rows.end(), {uint8_t(x * 20), uint8_t(y * 20), 7});
            interlacedTexels.push_back(0xFF070000u | (y * 20) << 8 | x * 20);
        }
    }
    // Colour keys: the texels of the key's colour become transparent, the others stay opaque.
    PngLayout greyKey = grey;
    // The keyed texel loses only its alpha; its colour bytes survive, giving 0x00C0C0C0.
    greyKey.colourKey = true;
    greyKey.key.gray = 0xC0;
    PngLayout grey2Key;
    grey2Key.width = 4;
    grey2Key.colourType = PNG_COLOR_TYPE_GRAY;
    grey2Key.bitDepth = 2;
    grey2Key.rows = {0x1B}; // 0, 1, 2, 3 → 0x00, 0x55, 0xAA, 0xFF
    grey2Key.colourKey = true;
    // The key is given in the file's own depth: 2 here, not the widened 0xAA. It matches the third
    // texel.
    grey2Key.key.gray = 2;
    PngLayout rgbKey = rgb;
    rgbKey.colourKey = true;
    rgbKey.key.red = 4;
    rgbKey.key.green = 5;
    rgbKey.key.blue = 6;
    PngLayout rgbNearKey = rgbKey;
    rgbNearKey.key.blue = 7; // matches no texel
    PngLayout deepKey;
    deepKey.bitDepth = 16;
    deepKey.width = 2;
    deepKey.colourType = PNG_COLOR_TYPE_RGB;
    // Blue is 0x9ABC in the first texel and 0x9ABD in the second. Both reduce to 0x9A, so a key
    // compared after the reduction to 8 bits would wrongly clear both.
    deepKey.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBD};
    deepKey.colourKey = true;
    deepKey.key.red = 0x1234;
    deepKey.key.green = 0x5678;
    deepKey.key.blue = 0x9ABC; // the whole 16 bits are compared: the second texel differs only below 8
    const Case cases[] = {
        {"grey with a colour key", greyKey, {0xFF404040u, 0x00C0C0C0u}},
        {"2-bit grey with a colour key", grey2Key, {0xFF000000u, 0xFF555555u, 0x00AAAAAAu, 0xFFFFFFFFu}},
        {"RGB with a colour key", rgbKey, {0xFF030201u, 0x00060504u}},
        {"RGB with a key no texel has", rgbNearKey, {0xFF030201u, 0xFF060504u}},
        {"16-bit RGB with a colour key", deepKey, {0x009A5612u, 0xFF9A5612u}},
        {"grey", grey, {0xFF404040u, 0xFFC0C0C0u}},
        {"grey 4-bit", grey4, {0xFF333333u, 0xFFFFFFFFu}},
        {"palette without tRNS", palette, {0xFF1E140Au, 0xFF3C3228u, 0xFF1E140Au}},
        {"palette with tRNS", transparent, {0x001E140Au, 0xFF3C3228u, 0x001E140Au}},
        {"RGB", rgb, {0xFF030201u, 0xFF060504u}},
        {"grey with alpha", greyAlpha, {0x22111111u}},
        {"16-bit", deep, {0xFF5612ABu, 0x04030201u}},
        {"interlaced", interlaced, interlacedTexels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = PngImage(c.layout);
        int32_t w, h;
        const uint8_t* texels = PNG_Decode(file.data(), int64_t(file.size()), &w, &h, true);
        ASSERT_NE(texels, nullptr);
        // Must hold before the loop, which takes its coordinates from w and would otherwise read
        // past the texels.
        ASSERT_EQ(size_t(w) * size_t(h), c.texels.size());
        for (size_t i = 0; i < c.texels.size(); i++)
            EXPECT_EQ(Texel(texels, w, int32_t(i % size_t(w)), int32_t(i / size_t(w))), c.texels[i]) << i;
        PNG_FreeDecoded();
    }
}

TEST_F(PNGDecode, DataThatIsNotAWholePNGGivesNothing)
{
    const uint8_t text[] = "not a png at all";
    // Starting from 5 shows that a failure writes -1 to both sizes rather than leaving them alone.
    int32_t w = 5, h = 5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PNG_Decode(text, sizeof text, &w, &h, true), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not a PNGReadPNG :: a PNG error occured");
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);

    std::vector<uint8_t> file = PngImage_Gradient(16, 16);
    // The cuts fall inside the signature, right after it, inside the header chunk (which ends at
    // byte 33), at the middle, and 13 bytes from the end. The closing chunk takes 12 bytes, so the
    // last cut also removes a byte of the preceding chunk's checksum.
    for (size_t cut : {size_t(7), size_t(8), size_t(30), file.size() / 2, file.size() - 13}) {
        w = h = 5;
        testing::internal::CaptureStdout();
        EXPECT_EQ(PNG_Decode(file.data(), int64_t(cut), &w, &h, true), nullptr) << cut;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ReadPNG :: a PNG error occured"), std::string::npos) << cut;
        EXPECT_EQ(w, -1);
    }
}

TEST_F(PNGDecode, ASecondDecodeAnswersTheCurrentOneOnlyForTheSameData)
{
    std::vector<uint8_t> first = PngImage_Gradient(4, 4), second = PngImage_Gradient(8, 2);
    int32_t w, h;
    const uint8_t* texels = PNG_Decode(first.data(), int64_t(first.size()), &w, &h, true);
    ASSERT_NE(texels, nullptr);
    // The same data again answers the very same pointer, without a second buffer to release.
    EXPECT_EQ(PNG_Decode(first.data(), int64_t(first.size()), &w, &h, true), texels);
    EXPECT_EQ(w, 4);
    testing::internal::CaptureStdout();
    // Other data is refused while a decode is current: null, a console line and -1 sizes. After
    // PNG_FreeDecoded the same call succeeds.
    EXPECT_EQ(PNG_Decode(second.data(), int64_t(second.size()), &w, &h, true), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    PNG_FreeDecoded();
    EXPECT_NE(PNG_Decode(second.data(), int64_t(second.size()), &w, &h, true), nullptr);
    EXPECT_EQ(w, 8);
}

TEST_F(PNGDecode, HeadersBeyondTheLargestTextureAreRefusedBeforeTheTexels)
{
    PngLayout wide;
    // One row of 3000 grey bytes: only the width exceeds the limit of 2048.
    wide.width = 3000;
    wide.colourType = PNG_COLOR_TYPE_GRAY;
    wide.rows.assign(3000, 0x55);
    std::vector<uint8_t> file = PngImage(wide);
    int32_t w, h;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PNG_Decode(file.data(), int64_t(file.size()), &w, &h, true), nullptr);
    // The text is not checked, but the call is needed to end the capture and give stdout back.
    testing::internal::GetCapturedStdout();
    GLTexture_SetMaxSize(4096);
    // The same bytes decode once the limit is raised, so the limit alone caused the refusal.
    // Nothing had to be freed in between, so a refused decode does not stay current.
    EXPECT_NE(PNG_Decode(file.data(), int64_t(file.size()), &w, &h, true), nullptr);
    EXPECT_EQ(w, 3000);
}

// Deflate turns one byte into at most 1032: a header whose rows need more than the data can give is
// refused before its texels are allocated, however small the header.
TEST_F(PNGDecode, ImagesLargerThanTheirDataCanHoldAreRefused)
{
    // Allows 16384 on both sides, so the refusal further down cannot come from the size limit.
    GLTexture_SetMaxSize(16384);
    PngLayout tall;
    tall.width = 16384;
    tall.colourType = PNG_COLOR_TYPE_GRAY;
    tall.rows.assign(16384, 0);
    std::vector<uint8_t> file = PngImage(tall);
    // PngImage answers an empty vector when libpng fails, and the bytes are patched by offset
    // below.
    ASSERT_FALSE(file.empty());
    int32_t w, h;
    ASSERT_NE(PNG_Decode(file.data(), int64_t(file.size()), &w, &h, true), nullptr) << "one row its data holds";
    PNG_FreeDecoded();
    // The same stream under a header claiming 16384 rows: 256 MiB from a few dozen bytes.
    const size_t heightAt = 8 + 8 + 4;
    // The height is stored high byte first after the signature, the chunk's length and type, and
    // the width: 00 00 40 00 is 16384.
    file[heightAt] = 0;
    file[heightAt + 1] = 0;
    file[heightAt + 2] = 0x40;
    file[heightAt + 3] = 0;
    // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
    // high byte first at 29. Left stale, it would make libpng refuse the header for the wrong
    // reason.
    uint32_t crc = uint32_t(crc32(0, file.data() + 12, 17));
    for (int i = 0; i < 4; i++)
        file[29 + i] = uint8_t(crc >> (24 - 8 * i));
    testing::internal::CaptureStdout();
    EXPECT_EQ(PNG_Decode(file.data(), int64_t(file.size()), &w, &h, true), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ReadPNG :: a PNG error occured"), std::string::npos);
}

TEST_F(PNGDecode, TextureInfoReadsTheHeaderOnly)
{
    std::vector<uint8_t> file = PngImage_Gradient(12, 34);
    // The header chunk takes 25 bytes: length 4, type 4, data 13 and checksum 4. The next chunk's
    // header is kept because libpng reads on to the start of the image data before it hands back
    // the information.
    file.resize(8 + 25 + 8); // signature, IHDR and the next chunk's header: no image data
    GLTexture probe = {};
    probe.source = file.data();
    probe.sourceSize = int64_t(file.size());
    EXPECT_TRUE(getTextureInfo(&probe));
    EXPECT_EQ(probe.width, 12);
    EXPECT_EQ(probe.height, 34);
    EXPECT_EQ(probe.format, 6);
}

} // namespace

// The size alone from the header (a cut file with its header whole still answers), -1 × -1 for data
// that is no PNG; while a decode is current its size is the answer and the decode is released.
TEST_F(PNGDecode, SizesComeFromTheHeaderOrTheCurrentDecode)
{
    std::vector<uint8_t> file = PngImage_Gradient(12, 34), other = PngImage_Gradient(5, 6);
    std::vector<uint8_t> headerOnly(file.begin(), file.begin() + 8 + 25 + 8);
    const uint8_t text[] = "not a png at all";
    // The 20-byte case ends right after the width, before the height, so a half-read header must
    // not leak its width: both sizes become -1.
    const struct {
        const uint8_t* data;
        int64_t size;
        bool ok;
        int32_t width, height;
    } cases[] = {
        {file.data(), int64_t(file.size()), true, 12, 34},
        {headerOnly.data(), int64_t(headerOnly.size()), true, 12, 34},
        {text, int64_t(sizeof text), false, -1, -1},
        {file.data(), 20, false, -1, -1},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(PNG_GetSize(c.data, c.size, &w, &h), c.ok) << c.size;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w, c.width) << c.size;
        EXPECT_EQ(h, c.height) << c.size;
    }
    int32_t w, h;
    ASSERT_NE(PNG_Decode(other.data(), int64_t(other.size()), &w, &h, false), nullptr);
    // The data passed in is ignored here: `file` is 12 × 34, yet the answer is the current
    // decode's 5 × 6.
    EXPECT_TRUE(PNG_GetSize(file.data(), int64_t(file.size()), &w, &h));
    EXPECT_EQ(w, 5) << "the current decode's size";
    EXPECT_EQ(h, 6);
    // Succeeds only because PNG_GetSize released the decode of `other`; were it still current,
    // different data would answer null. Callers must not use the earlier texels after asking for a
    // size.
    EXPECT_NE(PNG_Decode(file.data(), int64_t(file.size()), &w, &h, false), nullptr) << "the decode was released";
    EXPECT_EQ(w, 12);
}

// Decoding into the caller's buffer: the same texels as the decode, the caller's buffer answered; a
// buffer too small is left alone and answers nothing.
TEST_F(PNGDecode, DecodingIntoTheCallersBuffer)
{
    std::vector<uint8_t> file = PngImage_Gradient(4, 2);
    // Exactly the 32 bytes that 4 × 2 RGBA texels need, so a buffer with no spare byte is
    // accepted.
    std::vector<uint8_t> mine(4 * 2 * 4, 0xAB);
    int32_t w = 0, h = 0;
    EXPECT_EQ(PNG_DecodeInto(file.data(), int64_t(file.size()), mine.data(), int64_t(mine.size()), &w, &h, false),
        mine.data());
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    const uint8_t* decoded = PNG_Decode(file.data(), int64_t(file.size()), &w, &h, false);
    EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + mine.size()), mine);
    PNG_FreeDecoded();
    // One byte short of the 32 needed. The fill pattern shows that no row is written before the
    // refusal.
    std::vector<uint8_t> small(31, 0xAB);
    EXPECT_EQ(PNG_DecodeInto(file.data(), int64_t(file.size()), small.data(), int64_t(small.size()), &w, &h, false),
        nullptr);
    EXPECT_EQ(small, std::vector<uint8_t>(31, 0xAB));
    PNG_FreeReader(nullptr); // nothing to release
}
