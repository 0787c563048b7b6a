// Colour words (red in bits 0-7, green 8-15, blue 16-23): packing, HSV conversion and blending.
#pragma once
#include <cstdint>

// Hue, saturation and value, each on the scale 0..255 (hue 255 is 360 degrees).
struct ColourHSV {
    float hue;
    float saturation;
    float value;
};

uint32_t Colour_PackBytes(int32_t high, int32_t middle, int32_t low);
uint32_t Colour_FromBytes(const uint8_t bytes[3]);
void Colour_ClampRGB(float rgb[3]);
ColourHSV Colour_ToHSV(uint32_t colour);
uint32_t Colour_FromHSV(ColourHSV hsv);
uint32_t Colour_Merge(uint32_t a, uint32_t b, float t);
// a in bits 24-31, then the low bytes of x, y and z.
uint32_t Colour_Pack(int32_t x, int32_t y, int32_t z, int32_t a);
// An alpha in [0, 1] as a byte: clamped (NaN counts as 0), times 255, truncated.
uint32_t Colour_AlphaToByte(float alpha);
// a in bits 24-31 over the 24 colour bits of colour.
uint32_t Colour_WithAlpha(uint32_t colour, uint32_t a);

// r | g << 8 | b << 16 of the low bytes.
uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
