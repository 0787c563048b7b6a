// Window read-back: row order, colour words and refused sizes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/memory_manager.h"
#include "gpu/batch.h"
#include "gpu/gl_texture.h"
#include "gpu/image_scale.h"
#include "gpu/read_back.h"
#include "support/gl_fixture.h"

namespace {

class ReadBackTest : public GLWindowTest {};

} // namespace

TEST_F(ReadBackTest, AWindowRectangleComesBackTopRowFirst)
{
    // Row 10 red, row 11 blue.
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, 0xFF0000FFu, 20, 10, 40, 11, 0, 0, 1, 1);
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, 0xFFFF0000u, 20, 11, 40, 12, 0, 0, 1, 1);
    uint8_t* p = Graphics_ReadPixels(25, 10, 3, 2); // flushes the batch itself
    ASSERT_NE(p, nullptr);
    const uint8_t red[4] = {0xFF, 0, 0, 0xFF}, blue[4] = {0, 0, 0xFF, 0xFF};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(std::memcmp(p + i * 4, red, 4), 0) << i;
        EXPECT_EQ(std::memcmp(p + 12 + i * 4, blue, 4), 0) << i;
    }
    MemoryManager::Free(p);
    EXPECT_EQ(Graphics_GetPixel(30, 10), 0xFF0000FFu);
    EXPECT_EQ(Graphics_GetPixel(30, 11), 0xFFFF0000u);
    EXPECT_EQ(Graphics_GetPixel(30, 12), 0xFF000000u);
}

TEST_F(ReadBackTest, SizesOutsideTheTextureRangeAndPointsOutsideTheWindowReadNothing)
{
    int32_t limit = GLTexture_GetMaxSize();
    struct Case {
        int32_t w, h;
    };
    for (Case c : {Case{0, 4}, Case{4, 0}, Case{-2, -2}, Case{limit + 1, 1}, Case{INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(Graphics_ReadPixels(0, 0, c.w, c.h), nullptr);
    }
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, 0xFFFFFFFFu, 0, 0, float(WIDTH), float(HEIGHT), 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(Graphics_GetPixel(WIDTH - 1, HEIGHT - 1), 0xFFFFFFFFu);
    EXPECT_EQ(Graphics_GetPixel(WIDTH, 0), 0u);
    EXPECT_EQ(Graphics_GetPixel(0, HEIGHT), 0u);
    EXPECT_EQ(Graphics_GetPixel(-1, 5), 0u);
}

TEST(ImageScale, HalvingAveragesTwoByTwoBlocksInPlace)
{
    // Left half opaque white, right half transparent black.
    uint8_t image[4 * 4 * 4];
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int k = 0; k < 4; k++)
                image[(y * 4 + x) * 4 + k] = x < 2 ? 0xFF : 0;
    Texture_ScaleRGBA(2, 2, image, 4, 4, image);
    for (int y = 0; y < 2; y++) {
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(image[(y * 2 + 0) * 4 + k], 0xFF) << y;
            EXPECT_EQ(image[(y * 2 + 1) * 4 + k], 0) << y;
        }
    }
    // Growing reads past no edge: the last column and row pair with themselves.
    uint8_t one[4] = {10, 20, 30, 40}, grown[3 * 3 * 4] = {};
    Texture_ScaleRGBA(3, 3, grown, 1, 1, one);
    EXPECT_EQ(grown[8 * 4 + 3], 40);
    EXPECT_EQ(grown[4 * 4 + 0], 10);
}
