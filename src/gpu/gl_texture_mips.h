// Texels resampled and mip chains built on the CPU: nearest-neighbour scaling and the direct PNG loader.
#pragma once
#include <cstdint>

struct GLTexture;

// Nearest-neighbour resampling of 32-bit texels in 16.16 fixed-point steps, logged.
void ScaleTexture(int32_t sourceWidth, int32_t sourceHeight, const uint32_t* source, int32_t width, int32_t height,
    uint32_t* destination);
// Decodes the record's PNG source and uploads it at once on a GL name of its own, with its own mip chain
// (halved while both sides are at least 4); false when the source is no readable PNG.
bool GLTexture_LoadPNG(GLTexture* texture);
