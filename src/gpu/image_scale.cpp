// Fixed-point 2 × 2 averaging of RGBA and RGB images.
#include "gpu/image_scale.h"

#include "core/console.h"

// Each destination pixel of `bytes` channels averages the 2 × 2 source block at its 16.16 position; reads
// never lie before the write, so dst may be src.
static void Texture_Average(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src,
    int32_t bytes)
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
            const uint8_t* p[4] = {src + (r * sw + c) * bytes, src + (r * sw + c1) * bytes, src + (r1 * sw + c) * bytes,
                src + (r1 * sw + c1) * bytes};
            uint8_t out[4];
            for (int32_t k = 0; k < bytes; k++)
                out[k] = uint8_t((p[0][k] + p[1][k] + p[2][k] + p[3][k]) >> 2);
            for (int32_t k = 0; k < bytes; k++)
                dst[(int64_t(i) * dw + j) * bytes + k] = out[k];
        }
    }
}

void Texture_ScaleRGBA(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src)
{
    Texture_Average(dw, dh, dst, sw, sh, src, 4);
}

void Texture_HalfRGB(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src)
{
    g_pLogConsole->Output("HalfTextureRGB( %d, %d, 0x%X, %d,%d, 0x%X\n", dw, dh,
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dst)), sw, sh,
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(src)));
    Texture_Average(dw, dh, dst, sw, sh, src, 3);
}

