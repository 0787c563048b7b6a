// The texture-page table and its creators.
#include "gpu/texture_page.h"

#include <cstring>

#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "gpu/shader_manager.h"

// Keeps GL textures under integer page ids, each with the size that drawing measures it in. The
// creators check the sides where they must, make a GL texture and hand it to Texture_Fill, which
// takes a slot and links page and texture to each other. Lookups go through Texture_Exists, so a
// freed or out-of-range id gives null or a default instead of a stray record. Freeing a page only
// marks its record, and the records themselves go with the whole table.
TexturePageTable g_TexturePages;

// Ids are reused: with pages 0, 1 and 2 and page 1 freed, the next call answers 1, so an id kept
// after Texture_Free may later name another page. The slot is not reserved until valid is set, so
// a second call before that answers the same id.
int32_t Texture_AllocSlot()
{
    TexturePageTable& t = g_TexturePages;
    for (int32_t i = 0; i < t.count; i++)
        if (!t.pages[i]->valid)
            return i;
    // Only the array of pointers moves when it grows. The records are separate allocations, so a
    // TexturePage pointer stays good while pages are added.
    size_t bytes = sizeof(TexturePage*) * static_cast<size_t>(t.count + 1);
    t.pages = static_cast<TexturePage**>(t.pages ? MemoryManager::ReAlloc(t.pages, bytes, __FILE__, __LINE__)
                                                 : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    t.pages[t.count] = static_cast<TexturePage*>(MemoryManager::Alloc(sizeof(TexturePage), __FILE__, __LINE__, true));
    *t.pages[t.count] = TexturePage{};
    return t.count++;
}

// Takes a slot for the texture: page id in the texture, page size as given, texel sizes from the texture.
static int32_t Texture_Fill(GLTexture* texture, int32_t width, int32_t height)
{
    int32_t id = Texture_AllocSlot();
    TexturePage* p = g_TexturePages.pages[id];
    *p = TexturePage{};
    p->texture = texture;
    // The cast does not check the range, so sides must already fit 16 bits.
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    // Measured by the GL texture, not the page: a page 100 wide on a texture 128 wide gets 1/128,
    // and Texture_GetUVWidth then answers 100/128 = 0.78125. Without a usable width, 1 avoids a
    // division by zero.
    p->texelWidth = texture != nullptr && texture->width > 0 ? 1.0f / float(texture->width) : 1.0f;
    p->texelHeight = texture != nullptr && texture->height > 0 ? 1.0f / float(texture->height) : 1.0f;
    p->valid = 1;
    // The back link lets the debug messages find the page, and through it the group, from the GL
    // texture alone.
    if (texture != nullptr)
        texture->texturePage = id;
    return id;
}

// Sides that fit the i16 page size and the GL limit.
static bool Texture_SidesFit(int32_t width, int32_t height)
{
    // A limit that is not positive, or is above the i16 maximum, becomes 32767. With a limit of
    // 16384 a side of 20000 is refused.
    int32_t limit = GLTexture_GetMaxSize();
    if (limit <= 0 || limit > 32767)
        limit = 32767;
    return width <= limit && height <= limit;
}

int32_t Texture_Create(int32_t width, int32_t height, bool renderTarget, bool extra, int32_t kind)
{
    if (!Texture_SidesFit(width, height))
        return -1;
    // 2 makes a render target and 6 adds the depth creation flag to it, which happens only while
    // surfaces have depth buffers.
    uint32_t flags = !renderTarget ? 0u : g_Surfaces.depthBuffers ? 6u : 2u;
    if (extra)
        flags |= 8u;
    int32_t format = kind == 1 ? 12 : kind == 2 ? 13 : GLTEX_FORMAT_RGBA8;
    return Texture_Fill(GLTexture_Create(width, height, 1, flags, format), width, height);
}

// Encoded data: the page measures the header size.
static int32_t Texture_FromEncoded(const uint8_t* data, int64_t size, bool allowScale)
{
    // The sizes start at 0, so a source whose header yields no size passes the check and gets a 0
    // by 0 page. The format read into f is not used.
    int32_t w = 0, h = 0, f = GLTEX_FORMAT_RGBA8;
    GLTexture_ReadSourceInfo(data, size, &w, &h, &f);
    if (!Texture_SidesFit(w, h))
        return -1;
    return Texture_Fill(GLTexture_CreateFromData(data, size, nullptr, GLTEX_FORMAT_RGBA8, allowScale), w, h);
}

int32_t Texture_CreateFromImageData(const uint8_t* data, int64_t size)
{
    return Texture_FromEncoded(data, size, false);
}

int32_t Texture_CreateFromGameData(const uint8_t* data, int64_t size, bool allowScale)
{
    // A missing image still gets a valid page, 0 by 0 and without a GL texture, so the chunk
    // record has an id of its own.
    if (data == nullptr)
        return Texture_Fill(nullptr, 0, 0);
    return Texture_FromEncoded(data, size, allowScale);
}

// The sides are not checked here; the caller must keep them within 16 bits.
int32_t Texture_AddGLTexture(GLTexture* texture, int32_t width, int32_t height)
{
    return Texture_Fill(texture, width, height);
}

int32_t Texture_CreateFromData(int32_t width, int32_t height, const uint8_t* data, int64_t size)
{
    // Negative sides are refused first, because two of them would multiply to a positive byte
    // count below.
    if (width < 0 || height < 0 || !Texture_SidesFit(width, height))
        return -1;
    // The product is taken in 64 bits, as 32767 × 32767 × 4 does not fit in 32. For 64 by 64,
    // exactly 16384 bytes are taken as raw texels and any other size as encoded data.
    GLTexture* texture = size == int64_t(width) * int64_t(height) * 4
                             ? GLTexture_CreateFromRGBA(data, width, height, nullptr, GLTEX_FORMAT_RGBA8)
                             : GLTexture_CreateFromData(data, size, nullptr, GLTEX_FORMAT_RGBA8, false);
    return Texture_Fill(texture, width, height);
}

int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha)
{
    if (width <= 0 || height <= 0 || alpha == nullptr || !Texture_SidesFit(width, height))
        return -1;
    size_t n = size_t(width) * size_t(height);
    uint32_t* texels = static_cast<uint32_t*>(MemoryManager::Alloc(n * 4, __FILE__, __LINE__, true));
    // The colour bits are all set and the map value goes into the top byte: 0x80 gives 0x80FFFFFF,
    // half-transparent white.
    for (size_t i = 0; i < n; i++)
        texels[i] = 0xFFFFFFu | uint32_t(alpha[i]) << 24;
    int32_t id = Texture_Create(width, height, false, false, 4);
    // A page whose texels could not be set is freed again, so a failure leaves no slot in use. The
    // temporary texels are freed on both paths.
    if (id >= 0 && !GLTexture_SetPixels(Texture_GetGLTexture(id), width, height, reinterpret_cast<uint8_t*>(texels))) {
        Texture_Free(id);
        id = -1;
    }
    MemoryManager::Free(texels);
    return id;
}

int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (bitmap == nullptr || !bitmap->m_valid || bitmap->m_pixels == nullptr)
        return -1;
    return Texture_CreateFromData(bitmap->m_width, bitmap->m_height,
        reinterpret_cast<const uint8_t*>(bitmap->m_pixels), int64_t(bitmap->m_byteLength));
}

int32_t Texture_CreateFromTBitmap(const TBitmap* bitmap)
{
    CBitmap32 converted;
    // Only a 32-bit bitmap has alpha of its own to keep. The null test comes first because the
    // format is read through the pointer.
    bool keepAlpha = bitmap != nullptr && bitmap->m_format == BITMAP_FORMAT_32;
    converted.InitFromTBitmap(bitmap, false, false, keepAlpha);
    return Texture_CreateFromBitmap(&converted);
}

bool Texture_SetPixels(int32_t id, const uint8_t* texels)
{
    TexturePage* p = Texture_Get(id);
    if (p == nullptr || texels == nullptr)
        return false;
    // The caller gives no size, so the buffer must hold the page's width × height × 4 bytes.
    return GLTexture_SetPixels(p->texture, p->width, p->height, texels);
}

void Texture_Free(int32_t id)
{
    if (!Texture_Exists(id))
        return;
    TexturePage* p = g_TexturePages.pages[id];
    GLTexture_Destroy(p->texture);
    p->texture = nullptr;
    // The record stays allocated, and clearing this flag is what makes the id invalid and the slot
    // free for Texture_AllocSlot.
    p->valid = 0;
}

bool Texture_Exists(int32_t id)
{
    // The range tests must come before the record is read.
    return id >= 0 && id < g_TexturePages.count && g_TexturePages.pages[id]->valid;
}

TexturePage* Texture_Get(int32_t id)
{
    return Texture_Exists(id) ? g_TexturePages.pages[id] : nullptr;
}

GLTexture* Texture_GetGLTexture(int32_t id)
{
    return Texture_Exists(id) ? g_TexturePages.pages[id]->texture : nullptr;
}

float Texture_GetUVWidth(int32_t id)
{
    const TexturePage* p = Texture_Get(id);
    return p != nullptr ? float(p->width) * p->texelWidth : 1.0f;
}

void Texture_Bind(int32_t id)
{
    GLTexture* texture = Texture_GetGLTexture(id);
    // The default texture also stands in for a valid page that holds no GL texture.
    ShaderManager_SetTextureStage(g_ShaderSelection.baseStage, texture ? texture : GLTexture_White());
}

float Texture_GetUVHeight(int32_t id)
{
    const TexturePage* p = Texture_Get(id);
    return p != nullptr ? float(p->height) * p->texelHeight : 1.0f;
}

// Pages keep no use marks or priorities: every page stays resident while it exists.
void Texture_Touch(int32_t) {}
void Texture_SetPriority(int32_t) {}

void Texture_FreeTable()
{
    for (int32_t i = 0; i < g_TexturePages.count; i++)
        MemoryManager::Free(g_TexturePages.pages[i]);
    MemoryManager::Free(g_TexturePages.pages);
    // Resetting the count makes every old id invalid, and the null pointer makes the next
    // Texture_AllocSlot start a new array.
    g_TexturePages = TexturePageTable{};
}

void Texture_FreeAll()
{
    // Must run before the table is freed, since the records hold the GL texture pointers. Free
    // records are skipped because Texture_Free has already destroyed their textures.
    for (int32_t i = 0; i < g_TexturePages.count; i++)
        if (g_TexturePages.pages[i]->valid)
            GLTexture_Destroy(g_TexturePages.pages[i]->texture);
    Texture_FreeTable();
}
