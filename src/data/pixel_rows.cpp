// Operations on rows of 4-byte pixels stored one row after another.
#include "data/pixel_rows.h"

static int64_t Pixels_Count(int32_t pixelsPerRow, int32_t rows)
{
    return pixelsPerRow > 0 && rows > 0 ? int64_t{pixelsPerRow} * rows : 0;
}

void Pixels_SetAlphaOpaque(uint8_t* pixels, int32_t pixelsPerRow, int32_t rows)
{
    int64_t count = Pixels_Count(pixelsPerRow, rows);
    for (int64_t i = 0; i < count; ++i)
        pixels[4 * i + 3] = 255;
}

void Pixels_SwapRedBlue(uint8_t* pixels, int32_t pixelsPerRow, int32_t rows)
{
    int64_t count = Pixels_Count(pixelsPerRow, rows);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t red = pixels[4 * i];
        pixels[4 * i] = pixels[4 * i + 2];
        pixels[4 * i + 2] = red;
    }
}
