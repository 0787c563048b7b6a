// write_png_file: a missing directory is refused with its console line; a written file reads back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "draw/bitmap32.h"
#include "support/temp_dir.h"

// Checks write_png_file against real files in a scratch directory, by its answer and by the
// console lines it prints. One case makes opening fail; the other writes a bitmap built from known
// words, reads it back with libpng and compares the bytes, then tries a bitmap that was never
// initialised.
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

    // libpng's simplified reader needs a zeroed png_image with its version set before the file is
    // opened.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // The format is left as found, so the pixels arrive unconverted and can be compared byte for
    // byte.
    EXPECT_EQ(image.format, uint32_t(PNG_FORMAT_RGBA));
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const uint8_t* expected = reinterpret_cast<const uint8_t*>(words.data());
    // 24 bytes are 3 × 2 pixels of 4 bytes each.
    EXPECT_EQ(pixels, std::vector<uint8_t>(expected, expected + 24));

    CBitmap32 invalid; // nothing to write: the header step fails and the answer is false
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_png_file(&invalid, dir.File("empty.png").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[write_png_file] Error during writing header\n"),
        std::string::npos);
}
