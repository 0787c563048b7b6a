// The texture-page table.
#include "gpu/texture_page.h"

#include "core/memory_manager.h"
#include "gpu/gl_texture.h"

TexturePageTable g_TexturePages;

int32_t TexturePage_Create(const uint8_t* encoded, int64_t size, uint32_t flags)
{
    TexturePageTable& t = g_TexturePages;
    if (t.count == t.capacity) {
        int32_t capacity = t.capacity ? t.capacity * 2 : 16;
        size_t bytes = sizeof(TexturePage) * static_cast<size_t>(capacity);
        t.pages = static_cast<TexturePage*>(t.pages ? MemoryManager::ReAlloc(t.pages, bytes, __FILE__, __LINE__)
                                                    : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        t.capacity = capacity;
    }
    GLTexture* texture = nullptr;
    if (encoded != nullptr) {
        texture = GLTexture_CreateFromData(encoded, size, nullptr, 0, (flags & 1) != 0);
        texture->texturePage = t.count;
    }
    t.pages[t.count] = TexturePage{encoded, size, flags, 0, false, texture};
    return t.count++;
}

// least real: the full page also gets its texture-page entry covering the pixels, for textured quads.
int32_t TexturePage_CreateFromPixels(const uint8_t* rgba, int32_t width, int32_t height)
{
    int32_t id = TexturePage_Create(nullptr, 0, 0);
    GLTexture* texture = GLTexture_CreateFromRGBA(rgba, width, height, nullptr, GLTEX_FORMAT_RGBA8);
    if (texture != nullptr)
        texture->texturePage = id;
    g_TexturePages.pages[id].texture = texture;
    return id;
}

void TexturePage_SetScale(int32_t id, uint32_t scale)
{
    if (id < 0 || id >= g_TexturePages.count || scale == 0)
        return;
    g_TexturePages.pages[id].scale = scale;
    g_TexturePages.pages[id].scaled = true;
}

const TexturePage* TexturePage_Get(int32_t id)
{
    return id >= 0 && id < g_TexturePages.count ? &g_TexturePages.pages[id] : nullptr;
}

void TexturePage_FreeAll()
{
    for (int32_t i = 0; i < g_TexturePages.count; i++)
        GLTexture_Destroy(g_TexturePages.pages[i].texture);
    MemoryManager::Free(g_TexturePages.pages);
    g_TexturePages = TexturePageTable{};
}
