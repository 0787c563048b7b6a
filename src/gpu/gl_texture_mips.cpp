// Mip levels built on the CPU: each level halves the one before by averaging, down to 1 × 1.
#include <cstdint>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/gl_api.h"
#include "gpu/gl_texture_mips.h"
#include "gpu/image.h"
#include "gpu/image_scale.h"
#include "gpu/texture_page.h"

// Sends levels 1 and up to the texture bound on the active unit, so the caller must have bound t
// first; t itself only receives the flag. Level 0 is read from texels and left unchanged. A 1 × 1
// image returns before anything is allocated and without GLTEX_MIPS_BUILT.
void GLTexture_BuildMips(GLTexture* t, int32_t width, int32_t height, int32_t bytesPerTexel, const uint8_t* texels)
{
    if (width == 1 && height == 1)
        return;
    // Both scratch buffers have the size of level 1, the largest level built here, so every later
    // level fits too.
    size_t w2 = size_t(width / 2 > 1 ? width / 2 : 1), h2 = size_t(height / 2 > 1 ? height / 2 : 1);
    size_t bytes = size_t(bytesPerTexel) * w2 * h2;
    uint8_t* buffers[2];
    for (uint8_t*& b : buffers)
        b = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    const uint8_t* previous = texels;
    int32_t pw = width, ph = height;
    for (int32_t level = 1; pw > 1 || ph > 1; level++) {
        int32_t w = pw / 2 > 1 ? pw / 2 : 1, h = ph / 2 > 1 ? ph / 2 : 1;
        // The buffers alternate because each level is read while the next is written: level 1 goes
        // to buffer 0, level 2 reads it and fills buffer 1.
        uint8_t* out = buffers[(level - 1) & 1];
        size_t n = size_t(bytesPerTexel);
        // With one side down to 1 there is no second row or column to average, and the texels lie
        // in one run, so neighbouring pairs are halved: 5 × 1 gives 2 × 1 from texels 0-1 and 2-3,
        // and the odd last one is dropped.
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
                    // The sum is done in int, so four bytes cannot overflow, and the division
                    // truncates: 1, 2, 2, 2 gives 1.
                    for (size_t k = 0; k < n; k++)
                        out[(size_t(y) * size_t(w) + size_t(x)) * n + k] =
                            uint8_t((row0[c + k] + row0[c + n + k] + row1[c + k] + row1[c + n + k]) / 4);
                }
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL copies the texels during the call, which lets the buffer be overwritten two levels
        // later.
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

// Nearest-neighbour resize without blending; destination must hold width × height tightly packed
// texels.
void ScaleTexture(int32_t sourceWidth, int32_t sourceHeight, const uint32_t* source, int32_t width, int32_t height,
    uint32_t* destination)
{
    g_pLogConsole->Output("ScaleTexture( %d, %d, 0x%X, %d,%d, 0x%X\n", sourceWidth, sourceHeight,
        unsigned(reinterpret_cast<uintptr_t>(source)), width, height, unsigned(reinterpret_cast<uintptr_t>(destination)));
    if (!source || !destination || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    // Steps are 16.16 fixed point, in 64 bits so that large sizes survive the shift. Going from 3
    // to 2 columns steps by 1.5 and picks columns 0 and 1; rounding the step down keeps the index
    // inside the source.
    int64_t xstep = (int64_t{sourceWidth} << 16) / width, ystep = (int64_t{sourceHeight} << 16) / height;
    int64_t ry = 0;
    for (int32_t y = 0; y < height; y++, ry += ystep) {
        const uint32_t* row = source + size_t(ry >> 16) * size_t(sourceWidth);
        int64_t rx = 0;
        for (int32_t x = 0; x < width; x++, rx += xstep)
            *destination++ = row[rx >> 16];
    }
}

bool GLTexture_LoadPNG(GLTexture* t)
{
    // The 26-byte minimum covers bytes 24 and 25, which the log line reads directly from the
    // source.
    if (!t || !t->source || t->sourceSize < 26)
        return false;
    int32_t w = 0, h = 0;
    const uint8_t* texels = PNG_Decode(t->source, t->sourceSize, &w, &h, false);
    if (!texels) {
        PNG_FreeDecoded();
        return false;
    }
    // Bit depth and colour type sit at bytes 24 and 25: after the signature and the IHDR's length,
    // name, width and height.
    g_pLogConsole->Output("width=%d, height=%d, stride=%d bit_depth=%d, color_type=%d", w, h, w * 4,
        int(t->source[24]), int(t->source[25]));
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    GLTexture_MarkActiveStageDirty();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    t->glName = int32_t(name);
    t->width = w;
    t->height = h;
    t->mipLevels = 1;
    // Its own chain: halved while both sides are at least 4, so the smallest level keeps 2 × 2 or more.
    uint8_t* level = nullptr;
    const uint8_t* previous = texels;
    while (w >= 4 && h >= 4) {
        int32_t nw = w / 2, nh = h / 2;
        auto* next = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(nw) * size_t(nh) * 4, __FILE__, __LINE__, false));
        Texture_ScaleRGBA(nw, nh, next, w, h, previous);
        // mipLevels doubles as the index of the level being sent, so it is raised only afterwards.
        glTexImage2D(GL_TEXTURE_2D, t->mipLevels, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next);
        t->mipLevels++;
        // The older level can go only now, after scaling has read it. On the first pass level is
        // still null, because the decoded texels belong to the PNG decoder.
        MemoryManager::Free(level);
        level = next;
        previous = next;
        w = nw;
        h = nh;
    }
    // The chain stops short of 1 × 1, so GL must be told the last level or mipmapped sampling
    // would treat the texture as incomplete. 16 × 8 yields 8 × 4 and 4 × 2: three levels, maximum
    // 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->mipLevels - 1);
    MemoryManager::Free(level);
    PNG_FreeDecoded();
    t->flags |= GLTEX_MIPS_BUILT;
    return true;
}
