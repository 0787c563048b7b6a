// Encoding 8-bit RGBA rows as a PNG file with libpng.
#pragma once
#include <cstdint>
#include <cstdio>

// The rows (row i at pixels + i × width × 4) written to an open file: header (bit depth 8, RGBA, no
// interlace), image and end. On a libpng error the console gets the line of the failed step (each
// prefixed with `prefix`) and the answer is false; the caller closes the file either way.
bool PNG_WriteRGBA(FILE* file, const uint8_t* pixels, int32_t width, int32_t height, const char* prefix);
