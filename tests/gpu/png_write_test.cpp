// write_png_file and Graphics_SavePNG: refusals with and without their console lines, earlier files kept, and
// written files that read back with libpng and the texture decoder.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gpu/image.h"
#include "support/save_area_fixture.h"
#include "support/temp_dir.h"

TEST(PngWrite, MissingDirectoryAnswersFalseWithTheLine)
{
    TempDir dir;
    CBitmap32 b;
    b.InitFilled(2, 2, 0xFF);
    std::string path = dir.File("missing/out.png");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_png_file(&b, path.c_str()));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[write_png_file] File " + path + " could not be opened for writing\n"), std::string::npos);
}

TEST(PngWrite, RowsAreTheWordsBytesInMemoryOrder)
{
    TempDir dir;
    const std::vector<uint32_t> words = {0x80FF0000, 0xFF00FF00, 0x010000FF, 0x00000000, 0xFFFFFFFF, 0x7F123456};
    CBitmap32 b;
    b.InitFromPixels32(reinterpret_cast<const uint8_t*>(words.data()), 3, 2, false, false);
    std::string path = dir.File("out.png");
    ASSERT_TRUE(write_png_file(&b, path.c_str()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.format, uint32_t(PNG_FORMAT_RGBA));
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const uint8_t* expected = reinterpret_cast<const uint8_t*>(words.data());
    EXPECT_EQ(pixels, std::vector<uint8_t>(expected, expected + 24));

    CBitmap32 invalid; // nothing to write: the header step fails and the answer is false
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_png_file(&invalid, dir.File("empty.png").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[write_png_file] Error during writing header\n"),
        std::string::npos);
}

namespace {

class PngSaveTest : public SaveArea {
protected:
    void SetUp() override
    {
        SaveArea::SetUp();
        SaveArea_SetGameName("g"); // the save area under the scratch HOME
        ASSERT_EQ(GetSavePrePend(), m_home + "/.config/g//");
    }
    std::string SavePath(const char* name)
    {
        char path[2048];
        EXPECT_EQ(LoadSave_ResolveSavePath(path, sizeof path, name), 0);
        EXPECT_EQ(std::string(path).rfind(m_home, 0), 0u) << path;
        return path;
    }
};

} // namespace

TEST_F(PngSaveTest, SavedFilesReadBackWithLibpngAndTheDecoder)
{
    struct Case {
        int32_t w, h;
        std::vector<uint8_t> texels;
    };
    const Case cases[] = {
        {1, 1, {10, 20, 30, 0x80}},
        {3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Graphics_SavePNG("shots/new/image.png", c.texels.data(), c.w, c.h));
        std::string file = ReadWholeFile(SavePath("shots/new/image.png"));
        ASSERT_GT(file.size(), 33u);
        // IHDR: bit depth 8, colour type 6, not interlaced.
        EXPECT_EQ(uint8_t(file[24]), 8);
        EXPECT_EQ(uint8_t(file[25]), 6);
        EXPECT_EQ(uint8_t(file[28]), 0);

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        EXPECT_EQ(pixels, c.texels);

        int32_t w = 0, h = 0;
        const uint8_t* decoded = PNG_Decode(reinterpret_cast<const uint8_t*>(file.data()), int64_t(file.size()), &w,
            &h, false);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + c.texels.size()), c.texels);
        PNG_FreeDecoded();
    }
}

TEST_F(PngSaveTest, FailuresLeaveTheEarlierFileAndCreateNothing)
{
    const uint8_t texel[4] = {1, 2, 3, 4};
    ASSERT_TRUE(Graphics_SavePNG("keep.png", texel, 1, 1));
    std::string before = ReadWholeFile(SavePath("keep.png"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Graphics_SavePNG("keep.png", texel, 0, 1)); // libpng refuses the header
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[write_png_file] Error during writing header\n"),
        std::string::npos);
    EXPECT_EQ(ReadWholeFile(SavePath("keep.png")), before);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(Graphics_SavePNG("../outside/escape.png", texel, 1, 1));
    EXPECT_FALSE(Graphics_SavePNG("keep.png/inside.png", texel, 1, 1)); // a file where a directory must be
    // A path outside the save area is refused unsaid; a write that fails names its cause.
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.find("escape"), std::string::npos) << said;
    EXPECT_NE(said.find("keep.png/inside.png: Not a directory\n"), std::string::npos) << said;
    EXPECT_FALSE(IsDirectory(m_home + "/outside"));
    EXPECT_FALSE(IsDirectory(m_dir.File("outside")));
}

namespace {

// Takes the first `room` bytes and refuses the rest, counting all it was offered.
struct LimitedSink {
    size_t room, offered;
};

bool LimitedSink_Take(void* context, const uint8_t*, size_t length)
{
    auto* s = static_cast<LimitedSink*>(context);
    s->offered += length;
    return s->offered <= s->room;
}

} // namespace

// A write that fails names the stage it failed in; the last two stages' lines have no line end.
TEST(PngWrite, AFailedWriteNamesItsStage)
{
    std::vector<uint8_t> pixels(size_t(128) * 128 * 4);
    uint32_t seed = 12345;
    for (uint8_t& p : pixels)
        p = uint8_t((seed = seed * 1103515245u + 12345u) >> 24); // noise: the rows cannot be squeezed small
    LimitedSink whole{SIZE_MAX, 0};
    ASSERT_TRUE(PNG_WriteRGBA(LimitedSink_Take, &whole, pixels.data(), 128, 128, "p"));
    struct Case {
        size_t room;
        const char* line;
    } cases[] = {
        {0, "[p] Error during writing header\n"},
        {2000, "[p] Error during writing bytes"},
        {whole.offered - 12, "[p] Error during end of write"}, // everything but the closing chunk
    };
    for (const Case& c : cases) {
        LimitedSink sink{c.room, 0};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(PNG_WriteRGBA(LimitedSink_Take, &sink, pixels.data(), 128, 128, "p")) << c.room;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.room;
    }
}
