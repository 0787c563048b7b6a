// Window read-back through glReadPixels, rows turned to top first.
#include "gpu/read_back.h"

#include <cstring>

#include "core/memory_manager.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/gl_texture.h"
#include "gpu/graphics.h"

uint8_t* Graphics_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h)
{
    int32_t limit = GLTexture_GetMaxSize();
    if (w <= 0 || h <= 0 || (limit > 0 && (w > limit || h > limit)))
        return nullptr;
    Graphics_Flush();
    size_t row = size_t(w) * 4, bytes = row * size_t(h);
    uint8_t* gl = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, g_Graphics.backBufferHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, gl);
    uint8_t* out = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    for (int32_t r = 0; r < h; r++)
        std::memcpy(out + size_t(r) * row, gl + size_t(h - 1 - r) * row, row);
    MemoryManager::Free(gl);
    return out;
}

uint32_t Graphics_GetPixel(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= g_Graphics.backBufferWidth || y >= g_Graphics.backBufferHeight)
        return 0;
    uint8_t* p = Graphics_ReadPixels(x, y, 1, 1);
    if (p == nullptr)
        return 0;
    uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    MemoryManager::Free(p);
    return c;
}
