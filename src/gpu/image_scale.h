// Image shrinking by averaging four neighbouring source pixels.
#pragma once
#include <cstdint>

// dw × dh RGBA pixels from sw × sh; each destination pixel averages the 2 × 2 block at its 16.16 fixed-point
// source position. dst may be src (halving in place).
void Texture_ScaleRGBA(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src);
// The same on 3-byte RGB pixels, each channel averaged on its own; logs its arguments.
void Texture_HalfRGB(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src);
