// Operations on rows of 4-byte pixels stored one row after another.
#pragma once
#include <cstdint>

// The fourth byte of every pixel becomes 255; nothing when pixelsPerRow <= 0.
void Pixels_SetAlphaOpaque(uint8_t* pixels, int32_t pixelsPerRow, int32_t rows);
// The first and third byte of every pixel change places (RGBA <-> BGRA); nothing when pixelsPerRow <= 0.
void Pixels_SwapRedBlue(uint8_t* pixels, int32_t pixelsPerRow, int32_t rows);
