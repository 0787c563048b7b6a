// The built-in shape images 1 to 14 probed against the pictures of their shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "draw/embedded_data.h"
#include "particles/particle_shapes.h"

namespace {

// Alpha of pixel (x, y) of built-in image shape + 1.
int Alpha(int shape, int x, int y)
{
    const uint8_t* data = EmbeddedImage_GetData(shape + 1);
    return data[16 + (size_t(y) * 64 + size_t(x)) * 4 + 3];
}

// Greatest and least alpha over the pixels whose centre lies at a distance in [from, to) of (32, 32).
void AlphaRange(int shape, double from, double to, int* least, int* most)
{
    *least = 255;
    *most = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            double r = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
            if (r < from || r >= to)
                continue;
            *least = std::min(*least, Alpha(shape, x, y));
            *most = std::max(*most, Alpha(shape, x, y));
        }
}

TEST(ParticleShapeImages, EveryImageIsWhiteRawSixtyFourSquare)
{
    for (int shape = 0; shape < PARTICLE_SHAPE_COUNT; shape++) {
        SCOPED_TRACE(g_ParticleShapeNames[shape]);
        const uint8_t* data = EmbeddedImage_GetData(shape + 1);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::memcmp(data, "RAW ", 4), 0);
        uint32_t header[3];
        std::memcpy(header, data + 4, 12);
        EXPECT_EQ(header[0], 64u);
        EXPECT_EQ(header[1], 64u);
        EXPECT_EQ(header[2], 0u);
        EXPECT_EQ(EmbeddedImage_GetSize(shape + 1), 16u + 64 * 64 * 4);
        bool white = true;
        for (int i = 0; i < 64 * 64; i++)
            white = white && data[16 + i * 4] == 255 && data[17 + i * 4] == 255 && data[18 + i * 4] == 255;
        EXPECT_TRUE(white);
    }
}

TEST(ParticleShapeImages, RadialShapesFollowTheirProfiles)
{
    struct Case {
        int shape;
        double from, to;
        int least, most;
    } cases[] = {
        {1, 0, 25, 255, 255},  // disk: opaque to 25
        {1, 29, 99, 0, 0},     //       clear beyond 29
        {5, 0, 23, 0, 0},      // circle: empty inside
        {5, 25.7, 26.3, 150, 206},
        {6, 24.2, 25.8, 190, 190}, // ring: flat from 24 to 26
        {6, 0, 8, 0, 0},
        {6, 29, 99, 0, 0},
        {7, 0, 1, 225, 235},   // sphere: about 235 at the centre
        {7, 31, 99, 0, 0},
        {8, 0, 4, 255, 255},   // flare: opaque core
        {8, 9.5, 10.5, 95, 150}, // about 110, a little more on the rays
        {8, 43, 46, 1, 40},    // glow reaching the corners
        {9, 27, 99, 0, 0},     // spark: nothing beyond 27
        {10, 0, 24, 175, 205}, // explosion: about 190 over most of it
        {10, 32, 99, 0, 0},
        {11, 0, 99, 0, 92},    // cloud: faint
        {12, 0, 1, 190, 200},  // smoke: about 200 at the centre
        {12, 33, 99, 0, 0},
        {13, 0, 13, 255, 255}, // snow: opaque core
        {13, 28, 99, 0, 0},
        {4, 0, 99, 0, 222},    // star: never above 222
        {4, 0, 1, 165, 180},   //       about 170 at the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(g_ParticleShapeNames[c.shape]) + " " + std::to_string(c.from));
        int least = 0, most = 0;
        AlphaRange(c.shape, c.from, c.to, &least, &most);
        EXPECT_GE(least, c.least);
        EXPECT_LE(most, c.most);
    }
}

TEST(ParticleShapeImages, SquareLinePixelAndTheArmsOfStarAndSnow)
{
    // Square: opaque from 4 to 59, one soft pixel, clear beyond.
    EXPECT_EQ(Alpha(2, 4, 4), 255);
    EXPECT_EQ(Alpha(2, 59, 59), 255);
    EXPECT_EQ(Alpha(2, 4, 59), 255);
    EXPECT_GT(Alpha(2, 3, 30), 0);
    EXPECT_LT(Alpha(2, 3, 30), 255);
    EXPECT_EQ(Alpha(2, 2, 30), 0);
    EXPECT_EQ(Alpha(2, 30, 61), 0);
    // Line: opaque x 8..55 in rows 29..34, soft ends to 4 and 59.
    EXPECT_EQ(Alpha(3, 8, 29), 255);
    EXPECT_EQ(Alpha(3, 55, 34), 255);
    EXPECT_EQ(Alpha(3, 30, 28), 0);
    EXPECT_EQ(Alpha(3, 30, 35), 0);
    EXPECT_GT(Alpha(3, 5, 30), 0);
    EXPECT_LT(Alpha(3, 5, 30), 255);
    EXPECT_EQ(Alpha(3, 3, 30), 0);
    EXPECT_EQ(Alpha(3, 60, 30), 0);
    // Pixel: one opaque pixel, a faint halo in the 5 x 5 around it, nothing else.
    EXPECT_EQ(Alpha(0, 32, 32), 255);
    EXPECT_GT(Alpha(0, 30, 34), 0);
    EXPECT_LT(Alpha(0, 31, 32), 128);
    EXPECT_EQ(Alpha(0, 29, 32), 0);
    EXPECT_EQ(Alpha(0, 32, 35), 0);
    // The star's upper point reaches further than the gap beside it; snow has an arm straight up.
    EXPECT_GT(Alpha(4, 32, 32 - 22), 0);
    EXPECT_EQ(Alpha(4, 32, 32 + 22), 0);
    EXPECT_EQ(Alpha(13, 32, 32 - 24), 255);
    EXPECT_EQ(Alpha(13, 32 + 12, 32 - 20), 0);
}

} // namespace
