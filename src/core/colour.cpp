// Colour packing, HSV conversion and blending.
#include "core/numbers.h"

#include <cmath>

uint32_t Colour_PackBytes(int32_t high, int32_t middle, int32_t low)
{
    // high is deliberately not masked: callers rely on the bits above 23 passing through
    return static_cast<uint32_t>(high) << 16 | static_cast<uint32_t>(middle & 0xFF) << 8 |
           static_cast<uint32_t>(low & 0xFF);
}

uint32_t Colour_FromBytes(const uint8_t bytes[3])
{
    return static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
}

static float Colour_Clamp255(float x)
{
    return x < 0 ? 0 : (x > 255 ? 255 : x);
}

void Colour_ClampRGB(float rgb[3])
{
    for (int i = 0; i < 3; i++)
        rgb[i] = Colour_Clamp255(rgb[i]);
}

ColourHSV Colour_ToHSV(uint32_t colour)
{
    float r = static_cast<float>(colour & 0xFF) / 255;
    float g = static_cast<float>((colour >> 8) & 0xFF) / 255;
    float b = static_cast<float>((colour >> 16) & 0xFF) / 255;
    float maxc = std::fmax(r, std::fmax(g, b));
    float minc = std::fmin(r, std::fmin(g, b));
    float delta = maxc - minc;
    float h = 0, s = 0;
    if (maxc != 0) {
        s = delta / maxc;
        if (s != 0) {
            if (maxc == r)
                h = (g - b) * 60 / delta;
            else if (maxc == g)
                h = (b - r) * 60 / delta + 120;
            else
                h = (r - g) * 60 / delta + 240;
        }
    }
    if (h < 0)
        h += 360;
    return {Colour_Clamp255(h * 255 / 360), Colour_Clamp255(s * 255), Colour_Clamp255(maxc * 255)};
}

// x * 255 + 0.5 truncated and limited to 0..255; NaN and infinities land on the limits
// instead of reaching an undefined float-to-int conversion.
static uint32_t Colour_Channel(float x)
{
    float y = x * 255 + 0.5f;
    if (!(y > 0))
        return 0;
    if (y >= 255)
        return 255;
    return static_cast<uint32_t>(y);
}

static float Colour_NaNToZero(float x)
{
    return std::isnan(x) ? 0 : x;
}

uint32_t Colour_FromHSV(ColourHSV hsv)
{
    float s = Colour_NaNToZero(hsv.saturation) / 255;
    float v = Colour_NaNToZero(hsv.value) / 255;
    float r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        float h = Colour_NaNToZero(hsv.hue) * 360 / 255;
        h = h == 360 ? 0 : h / 60;
        float whole = std::trunc(h);
        float f = h - whole;
        int i = whole >= 0 && whole <= 5 ? static_cast<int>(whole) : 6;  // 6: any sector past the table
        float p = (1 - s) * v, q = (1 - s * f) * v, t = (1 - s * (1 - f)) * v;
        switch (i) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    return Colour_Channel(r) | Colour_Channel(g) << 8 | Colour_Channel(b) << 16;
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        float ca = static_cast<float>((a >> shift) & 0xFF);
        float cb = static_cast<float>((b >> shift) & 0xFF);
        result |= (static_cast<uint32_t>(lrintf(cb * t + ca * (1 - t))) & 0xFF) << shift;
    }
    return result;
}

uint32_t Colour_Pack(int32_t x, int32_t y, int32_t z, int32_t a)
{
    return (uint32_t(a) << 24) | ((uint32_t(x) & 0xFF) << 16) | ((uint32_t(y) & 0xFF) << 8) | (uint32_t(z) & 0xFF);
}

uint32_t Colour_AlphaToByte(float alpha)
{
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return uint32_t(alpha * 255.0f);
}

uint32_t Colour_WithAlpha(uint32_t colour, uint32_t a)
{
    return a << 24 | (colour & 0xFFFFFFu);
}

uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    return (uint32_t(red) & 0xFF) | (uint32_t(green) & 0xFF) << 8 | (uint32_t(blue) & 0xFF) << 16;
}
