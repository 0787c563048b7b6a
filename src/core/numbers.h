// Number helpers: the script-visible random generator, colour words, and floats as clamped integers.
#pragma once
#include <cstdint>

// The script-visible WELL512a random generator: one process-wide stream, replayable from a seed.

uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next32();
// Next value as a fraction of 2^32, times x: in [0, x) for positive x.
double Random_Real(double x);
// Next value modulo |n|, taken unsigned; 0 for n == 0 without drawing.
uint32_t Random_Int(int32_t n);
// State word i (0..15), for checks of the seeding.
uint32_t Random_StateWord(int i);

// One step of a two-word multiply-with-carry generator over the caller's two state words.
uint32_t Random_MultiplyWithCarry(uint32_t* z, uint32_t* w);

// Colour words (red in bits 0-7, green 8-15, blue 16-23): packing, HSV conversion and blending.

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

// A float as an int32: truncated, clamped to the int32 range, NaN as 0 (a plain cast of those is undefined).

inline int32_t Float_ToInt32Clamped(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}
