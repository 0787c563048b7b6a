// Pixel-row operations: opaque alpha and the red-blue exchange over every row.
#include "data/pixel_rows.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PixelRows, AlphaAndSwapCoverEveryRowOnly)
{
    // Two rows of three pixels, and a guard pixel after them that no operation may touch.
    std::vector<uint8_t> pixels(4 * 7);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> start = pixels;

    Pixels_SwapRedBlue(pixels.data(), 3, 2);
    EXPECT_EQ(pixels[0], 2);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[20], 22) << "the last pixel of the second row";
    EXPECT_EQ(pixels[24], 24) << "the guard";
    Pixels_SwapRedBlue(pixels.data(), 3, 2);
    EXPECT_EQ(pixels, start) << "twice gives back the bytes";

    Pixels_SetAlphaOpaque(pixels.data(), 3, 2);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(pixels[4 * p + 3], 255) << p;
    EXPECT_EQ(pixels[27], 27);

    std::vector<uint8_t> untouched = pixels;
    Pixels_SetAlphaOpaque(pixels.data(), 0, 2);
    Pixels_SwapRedBlue(pixels.data(), -1, 2);
    EXPECT_EQ(pixels, untouched);
}
