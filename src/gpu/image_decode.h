// JPEG and GIF bytes decoded into 32-bit pixels (bytes red, green, blue, alpha; rows from the top).
#pragma once
#include <cstddef>
#include <cstdint>

// The largest image the decoders make: larger ones answer null before any pixel is allocated.
constexpr int64_t IMAGE_DECODE_MAX_PIXELS = int64_t(1) << 26;

// A new memory-manager block of width × height words, or null when the data holds no complete header.
// Bytes libjpeg rejects raise a runtime error with its own text (null when errors are being caught).
// Width and height are written as soon as the header is read.
uint32_t* JPEG_Decode(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height);
uint32_t* JPEG_DecodeLimited(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    int64_t maxPixels);
// The same without raising: rejected bytes answer null with libjpeg's text in error ("" when none).
uint32_t* JPEG_DecodeQuiet(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    char* error = nullptr, size_t errorSize = 0);

// The first image of a GIF over the logical screen; null when the data cannot be opened or fully read.
uint32_t* GIF_Decode(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height);
uint32_t* GIF_DecodeLimited(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    int64_t maxPixels);
