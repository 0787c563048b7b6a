// Pixels read back from the window: rectangles top row first and single colour words.
#pragma once
#include <cstdint>

// A new RGBA buffer (memory manager, the caller frees it) of the window rectangle, top row first; null for
// sides ≤ 0 or above the largest texture size.
uint8_t* Graphics_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h);
// The window pixel as 0xAABBGGRR; 0 outside the window, without reading.
uint32_t Graphics_GetPixel(int32_t x, int32_t y);
