// Encoding 8-bit RGBA rows as PNG with libpng: into a file (write_png_file, gpu/bitmap32.h) or into memory.
#pragma once
#include <cstddef>
#include <cstdint>

// Takes the encoded bytes in order; false stops the encoding.
using PngSink = bool (*)(void* context, const uint8_t* bytes, size_t length);

// The rows (row i at pixels + i × width × 4, bytes in memory order) encoded with bit depth 8, RGBA, no
// interlace, default compression and filter. On a failure the console gets the line of the failed step,
// each prefixed with "[prefix] ", and the answer is false.
bool PNG_WriteRGBA(PngSink sink, void* context, const uint8_t* pixels, int32_t width, int32_t height,
    const char* prefix);

// A PNG file in a new memory-manager block (the caller frees it), or null after the failure line.
uint8_t* PNG_EncodeRGBA(const uint8_t* pixels, int32_t width, int32_t height, const char* prefix, size_t* length);
