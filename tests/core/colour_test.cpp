/*
 * Checks the conversions between packed colours, with red in the low byte, and hue, saturation and
 * value held as floats on a 0 to 255 scale. Tables pin each direction on its own, including NaN
 * and infinite inputs, and a round trip then feeds one conversion into the other. The remaining
 * tests cover blending two packed colours, packing separate channels and clamping floats in place.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A full turn of 360 degrees is scaled to 255, so green at 120 degrees gives 85 and blue at 240
// gives 170. Magenta comes out at -60, wraps to 300 and gives 212.5.
TEST(Colour, ToHSV)
{
    const struct {
        uint32_t colour;
        float hue, saturation, value;
    } cases[] = {
        {0x0000FF, 0, 255, 255},    // red
        {0x00FF00, 85, 255, 255},   // green
        {0xFF0000, 170, 255, 255},  // blue
        {0xFF00FF, 212.5f, 255, 255},  // magenta: negative hue wraps by 360
        {0x000000, 0, 0, 0},
        {0xFFFFFF, 0, 0, 255},
        {0x808080, 0, 0, 128},
    };
    for (const auto& c : cases) {
        ColourHSV hsv = Colour_ToHSV(c.colour);
        EXPECT_FLOAT_EQ(hsv.hue, c.hue) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(hsv.saturation, c.saturation) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(hsv.value, c.value) << std::hex << c.colour;
    }
}

TEST(Colour, FromHSV)
{
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
    // need defined results of their own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        ColourHSV hsv;
        uint32_t colour;
    } cases[] = {
        {{0, 255, 255}, 0x0000FF},
        {{85, 255, 255}, 0x00FF00},
        {{170, 255, 255}, 0xFF0000},
        {{255, 255, 255}, 0x0000FF},  // hue 255 is 360 degrees, which is 0
        {{0, 0, 128}, 0x808080},
        {{42.5f, 255, 255}, 0x00FFFF},  // yellow: sector 1 boundary
        {{0, 255, 0}, 0x000000},
        {{0, 255, 300}, 0x0000FF},  // channels above 254 become 255
        {{-100, 255, 255}, 0xFF00FF}, // a negative sector takes the last row
        {{nan, 255, 255}, 0x0000FF},  // NaN counts as 0
        {{0, nan, 128}, 0x808080},
        {{0, 0, nan}, 0x000000},
        {{inf, 255, 255}, 0x0000FF},
        {{0, 0, inf}, 0xFFFFFF},
        {{0, 0, -inf}, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Colour_FromHSV(c.hsv), c.colour)
            << c.hsv.hue << "," << c.hsv.saturation << "," << c.hsv.value;
}

TEST(Colour, HSVRoundTripsEveryPrimaryMix)
{
    // Steps of 51 give the six levels 0, 51, 102, 153, 204 and 255 per channel, 216 colours in
    // all, and each must come back exactly.
    for (uint32_t r = 0; r < 256; r += 51)
        for (uint32_t g = 0; g < 256; g += 51)
            for (uint32_t b = 0; b < 256; b += 51) {
                uint32_t colour = r | g << 8 | b << 16;
                EXPECT_EQ(Colour_FromHSV(Colour_ToHSV(colour)), colour) << std::hex << colour;
            }
}

TEST(Colour, MergeRoundsHalvesToEvenAndDoesNotClamp)
{
    // Halfway between 0 and 255 is 127.5, which rounds to the even 128, or 0x80.
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Merge(0x0000FF, 0xFF0000, 0.5f), 0x800080u);
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 0), 0x123456u);
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 1), 0xABCDEFu);
    EXPECT_EQ(Colour_Merge(0x000000, 0x000001, 0.5f), 0x000000u);  // 0.5 goes to the even 0
    EXPECT_EQ(Colour_Merge(0x000000, 0x000003, 0.5f), 0x000002u);  // 1.5 goes to the even 2
    EXPECT_EQ(Colour_Merge(0x000000, 0x000080, 2), 0x000000u);  // 256 masked to 8 bits
    EXPECT_EQ(Colour_Merge(0xFF000000u, 0x000000, 0.5f), 0x000000u);  // the top byte never survives
}

TEST(Colour, PackingAndClamping)
{
    // The first argument is shifted up by 16 bits without a mask, so 0x1FF spills into the top
    // byte. The other two keep their low 8 bits: 0x345 becomes 0x45 and -1 becomes 0xFF.
    EXPECT_EQ(Colour_PackBytes(0x1FF, 0, 0), 0x1FF0000u);
    EXPECT_EQ(Colour_PackBytes(0x12, 0x345, -1), 0x1245FFu);
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(Colour_FromBytes(bytes), 0x010203u);
    float rgb[3] = {-4, 128.5f, 300};
    Colour_ClampRGB(rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 128.5f);
    EXPECT_EQ(rgb[2], 255);
}
