// Mip levels built on the CPU: each level halves the one before by averaging, down to 1 × 1.
#include "core/memory_manager.h"
#include "gpu/gl_api.h"
#include "gpu/gl_texture.h"

void GLTexture_BuildMips(GLTexture* t, int32_t width, int32_t height, int32_t bytesPerTexel, const uint8_t* texels)
{
    if (width == 1 && height == 1)
        return;
    size_t w2 = size_t(width / 2 > 1 ? width / 2 : 1), h2 = size_t(height / 2 > 1 ? height / 2 : 1);
    size_t bytes = size_t(bytesPerTexel) * w2 * h2;
    uint8_t* buffers[2];
    for (uint8_t*& b : buffers)
        b = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    const uint8_t* previous = texels;
    int32_t pw = width, ph = height;
    for (int32_t level = 1; pw > 1 || ph > 1; level++) {
        int32_t w = pw / 2 > 1 ? pw / 2 : 1, h = ph / 2 > 1 ? ph / 2 : 1;
        uint8_t* out = buffers[(level - 1) & 1];
        size_t n = size_t(bytesPerTexel);
        if (pw == 1 || ph == 1) {
            for (size_t i = 0; i < size_t(w) * size_t(h); i++)
                for (size_t k = 0; k < n; k++)
                    out[i * n + k] = uint8_t((previous[2 * i * n + k] + previous[(2 * i + 1) * n + k]) / 2);
        } else {
            for (int32_t y = 0; y < h; y++) {
                const uint8_t* row0 = previous + size_t(2 * y) * size_t(pw) * n;
                const uint8_t* row1 = row0 + size_t(pw) * n;
                for (int32_t x = 0; x < w; x++) {
                    size_t c = size_t(2 * x) * n;
                    for (size_t k = 0; k < n; k++)
                        out[(size_t(y) * size_t(w) + size_t(x)) * n + k] =
                            uint8_t((row0[c + k] + row0[c + n + k] + row1[c + k] + row1[c + n + k]) / 4);
                }
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
        g_GLTextureCalls.mipLevels++;
        previous = out;
        pw = w;
        ph = h;
    }
    t->flags |= GLTEX_MIPS_BUILT;
    for (uint8_t* b : buffers)
        MemoryManager::Free(b);
}
