// Fixed-point 2 × 2 averaging of RGBA images.
#include "gpu/image_scale.h"

void Texture_ScaleRGBA(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    int64_t ystep = (int64_t(sh) << 16) / dh, xstep = (int64_t(sw) << 16) / dw;
    for (int32_t i = 0; i < dh; i++) {
        int64_t r = (i * ystep) >> 16;
        int64_t r1 = r + 1 < sh ? r + 1 : sh - 1; // the last row has no row below it
        for (int32_t j = 0; j < dw; j++) {
            int64_t c = (j * xstep) >> 16;
            int64_t c1 = c + 1 < sw ? c + 1 : sw - 1;
            const uint8_t* p[4] = {src + (r * sw + c) * 4, src + (r * sw + c1) * 4, src + (r1 * sw + c) * 4,
                src + (r1 * sw + c1) * 4};
            uint8_t out[4];
            for (int k = 0; k < 4; k++)
                out[k] = uint8_t((p[0][k] + p[1][k] + p[2][k] + p[3][k]) >> 2);
            for (int k = 0; k < 4; k++)
                dst[(int64_t(i) * dw + j) * 4 + k] = out[k];
        }
    }
}
