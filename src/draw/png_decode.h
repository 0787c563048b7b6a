// PNG images decoded to RGBA pixels.
#pragma once
#include <cstdint>

// Decodes a PNG file held in memory into width × height RGBA pixels, top row first, in a new
// memory-manager block; null when the bytes are not a readable PNG.
uint8_t* PNG_DecodeRGBA(const uint8_t* data, int64_t size, int32_t* width, int32_t* height);
