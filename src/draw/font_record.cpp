// CFontQM: clearing, glyph lookup with its U+25AF fallback, measuring, textures and the saved-font form.
#include <cstring>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/memory_manager.h"
#include "core/numbers.h"
#include "data/stream.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"

namespace {

// Manages a CFontQM from creation to deletion and answers lookups and measurements on it. Clear is
// the common base: Create, Delete, CopyFrom and LoadFromStream all run it, so each fill starts
// from defaults. LookUpGlyph finds a record through FindGlyphIndex and, where the font has a glyph
// cache, gets the glyph a cell and stamps it with the current frame. CopyFrom and LoadFromStream
// place their records in one block, and the kept alpha pixels let RecreateTexture build the
// texture anew.
constexpr uint32_t MISSING_GLYPH = 0x25AF;
constexpr int32_t STREAM_VERSION_COMPRESSED = 540;
constexpr int32_t STREAM_VERSION_RAW = 800;
constexpr int32_t STREAM_GLYPHS = 256;

// The records must ascend by character. Halving settles 256 records in at most 9 steps. An empty
// table starts with hi at -1 and gives -1 like an absent character.
int32_t Font_SearchGlyph(CFontGlyph* const* glyphs, int32_t count, uint32_t codePoint)
{
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t c = glyphs[mid]->character;
        if (codePoint < c)
            hi = mid - 1;
        else if (codePoint > c)
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

} // namespace

uint32_t Font_FrameStamp()
{
    return g_DebugOverlay.frameCounter;
}

CFontQM* CFontQM::Create()
{
    void* memory = MemoryManager::Alloc(sizeof(CFontQM), __FILE__, __LINE__, true);
    CFontQM* font = new (memory) CFontQM();
    font->m_cache.page = -1;
    // Clear below reaches FreeTexture, which frees any number from 0 up; without this, a new font
    // would free texture 0.
    font->m_texture = -1;
    font->Clear();
    return font;
}

void CFontQM::Delete(CFontQM* font)
{
    if (font == nullptr)
        return;
    font->Clear();
    // The object was built by placement new in MemoryManager memory, so the destructor is called
    // by hand and the memory goes back to the same manager.
    font->~CFontQM();
    MemoryManager::Free(font);
}

// Frees what the font owns and restores the defaults, so one font can be filled repeatedly. The
// glyph records have to go while m_glyphs, m_glyphCount and m_ownsGlyphs still describe them.
void CFontQM::Clear()
{
    MemoryManager::Free(m_faceName);
    m_faceName = nullptr;
    MemoryManager::Free(m_fileData);
    m_fileData = nullptr;
    m_fileSize = 0;
    if (m_cache.face != nullptr) {
        m_cache.Clear();
        FT_Done_Face(m_cache.face);
        m_cache.face = nullptr;
    }
    // Only records allocated one by one, as FontFace_BuildGlyphs does, are freed singly. Those in
    // the game file or in m_glyphBlock are not allocations of their own.
    if (m_ownsGlyphs)
        for (int32_t i = 0; i < m_glyphCount; i++)
            MemoryManager::Free(m_glyphs[i]);
    m_ownsGlyphs = false;
    MemoryManager::Free(m_glyphs);
    m_glyphs = nullptr;
    MemoryManager::Free(m_glyphBlock);
    m_glyphBlock = nullptr;
    MemoryManager::Free(m_cellPerGlyph);
    m_cellPerGlyph = nullptr;
    MemoryManager::Free(m_alphaPixels);
    m_alphaPixels = nullptr;
    m_pixelBytes = 0;
    // The entry is unregistered while its memory still exists.
    TextureEntry_Unregister(reinterpret_cast<const TexturePageEntry*>(m_pageEntryOwned));
    MemoryManager::Free(m_pageEntryOwned);
    m_pageEntryOwned = nullptr;
    m_pageEntry = nullptr;
    FreeTexture();
    m_xScale = m_yScale = 1.0f;
    m_size = 12.0f;
    m_ascenderOffset = 0;
    m_first = 32;
    m_last = 128;
    m_texelInset = 0.0f;
    m_valid = true;
    m_sprite = -1;
    m_texture = -1;
    m_bold = m_italic = false;
    m_glyphCount = 0;
    m_asciiReady = false;
    m_lineHeight = 0;
    m_charset = 0;
    m_antialias = 0;
    m_sheetWidth = m_sheetHeight = 0;
}

// Answers the index of the character's record, else that of the fallback, else -1. Codes below 128
// come from a table built at the first such lookup, with the fallback already worked in. Only
// Clear marks that table stale here, so code that changes m_glyphs must reset m_asciiReady too.
int32_t CFontQM::FindGlyphIndex(uint32_t codePoint)
{
    if (codePoint < 128) {
        if (!m_asciiReady) {
            for (uint32_t c = 0; c < 128; c++) {
                int32_t found = Font_SearchGlyph(m_glyphs, m_glyphCount, c);
                if (found < 0)
                    found = Font_SearchGlyph(m_glyphs, m_glyphCount, MISSING_GLYPH);
                m_asciiIndex[c] = found;
            }
            m_asciiReady = true;
        }
        return m_asciiIndex[codePoint];
    }
    int32_t index = Font_SearchGlyph(m_glyphs, m_glyphCount, codePoint);
    // When the fallback itself was asked for, a second search would only fail again.
    if (index < 0 && codePoint != MISSING_GLYPH)
        index = Font_SearchGlyph(m_glyphs, m_glyphCount, MISSING_GLYPH);
    return index;
}

CFontGlyph* CFontQM::LookUpGlyph(uint32_t codePoint)
{
    const int32_t index = FindGlyphIndex(codePoint);
    if (index < 0)
        return nullptr;
    CFontGlyph* glyph = m_glyphs[index];
    // LoadFreeTypeFace sets this array; fonts without it have fixed places for their glyphs and
    // need no cell.
    if (m_cellPerGlyph != nullptr) {
        // Both coordinates at -1 mean the glyph has no cell at the moment. The result may be null,
        // which is why it is tested before stamping.
        if (glyph->x == -1 && glyph->y == -1)
            m_cellPerGlyph[index] = m_cache.Acquire(glyph, Font_FrameStamp(), m_antialias != 0);
        if (m_cellPerGlyph[index] != nullptr)
            m_cellPerGlyph[index]->stamp = Font_FrameStamp();
    }
    return glyph;
}

// Truncated after every glyph, so three advances of 7 at scale 1.5 make 30, not 31.5.
int32_t CFontQM::TextWidth(const uint32_t* text)
{
    // The text is an array of 32-bit codes ended by 0; null measures as 0.
    if (text == nullptr)
        return 0;
    int32_t sum = 0;
    for (; *text != 0; text++)
        sum = Float_ToInt32Clamped(float(GlyphAdvance(*text)) * m_xScale + float(sum));
    return sum;
}

// The height of one line, whatever the text holds: a line height of 20 at scale 1.5 gives 30.
int32_t CFontQM::TextHeight(const uint32_t*)
{
    return Float_ToInt32Clamped(float(m_lineHeight) * m_yScale);
}

void CFontQM::FreeTexture()
{
    // Glyph quads still waiting in the batch would draw from a freed texture.
    if (m_texture >= 0 && g_Batch.count > 0 && g_Batch.texture == Texture_GetGLTexture(m_texture))
        Graphics_Flush();
    if (m_texture >= 0)
        Texture_Free(m_texture);
    // Makes a second call do nothing.
    m_texture = -1;
}

// Needs kept alpha pixels and a non-empty face name, and no sprite as the glyph source. Otherwise
// the old texture is still freed and m_texture stays -1.
void CFontQM::RecreateTexture()
{
    FreeTexture();
    if (m_sprite < 0 && m_faceName != nullptr && m_faceName[0] != '\0' && m_alphaPixels != nullptr)
        m_texture = Texture_CreateFromAlpha8(m_sheetWidth, m_sheetHeight, m_alphaPixels);
}

// The glyph records are copied into one block of this font, so neither font outlives the other's glyphs.
void CFontQM::CopyFrom(const CFontQM* other)
{
    // The source must be another font, since this would empty it before anything is copied.
    Clear();
    if (other->m_faceName != nullptr) {
        const size_t length = strlen(other->m_faceName) + 1;
        m_faceName = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
        memcpy(m_faceName, other->m_faceName, length);
    }
    m_bold = other->m_bold;
    m_italic = other->m_italic;
    m_first = other->m_first;
    m_last = other->m_last;
    m_sprite = other->m_sprite;
    m_size = other->m_size;
    m_ascenderOffset = other->m_ascenderOffset;
    m_charset = other->m_charset;
    m_antialias = other->m_antialias;
    m_lineHeight = other->m_lineHeight;
    // A game file's glyph may hold a negative pair count: it has no pairs, as the chunk reader takes it.
    auto glyphBytes = [](const CFontGlyph* g) {
        return sizeof(CFontGlyph) + size_t(g->kerningCount > 0 ? g->kerningCount : 0) * 4;
    };
    // The first pass adds up the sizes and the second packs the records without gaps. A record
    // with 3 pairs takes 12 bytes more than its fixed part, so the pointers cannot be computed
    // from the index and are set one by one.
    size_t bytes = 0;
    for (int32_t i = 0; i < other->m_glyphCount; i++)
        bytes += glyphBytes(other->m_glyphs[i]);
    m_glyphs = static_cast<CFontGlyph**>(
        MemoryManager::Alloc(sizeof(CFontGlyph*) * size_t(other->m_glyphCount) + 1, __FILE__, __LINE__, true));
    m_glyphBlock = static_cast<uint8_t*>(MemoryManager::Alloc(bytes + 1, __FILE__, __LINE__, false));
    uint8_t* at = m_glyphBlock;
    for (int32_t i = 0; i < other->m_glyphCount; i++) {
        const size_t size = glyphBytes(other->m_glyphs[i]);
        memcpy(at, other->m_glyphs[i], size);
        m_glyphs[i] = reinterpret_cast<CFontGlyph*>(at);
        at += size;
    }
    m_glyphCount = other->m_glyphCount;
    // The sheet matters only to a font that does not draw from a sprite.
    if (m_sprite < 0) {
        m_sheetWidth = other->m_sheetWidth;
        m_sheetHeight = other->m_sheetHeight;
        if (other->m_alphaPixels != nullptr) {
            m_pixelBytes = other->m_pixelBytes;
            m_alphaPixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(m_pixelBytes), __FILE__, __LINE__, false));
            memcpy(m_alphaPixels, other->m_alphaPixels, size_t(m_pixelBytes));
        }
    }
    // The copy gets a texture of its own from its own pixels, so freeing either font leaves the
    // other's texture alone.
    RecreateTexture();
}

// The fields carry no markers, so they must be read in exactly this order. False means an unknown
// version or a sheet that its block cannot fill, and the font is then left cleared.
bool CFontQM::LoadFromStream(CStream* stream)
{
    Clear();
    const int32_t version = Stream_ReadInteger(stream);
    if (version != STREAM_VERSION_COMPRESSED && version != STREAM_VERSION_RAW)
        return false;
    Stream_ReadString(stream, &m_faceName);
    m_size = float(Stream_ReadInteger(stream));
    m_bold = Stream_ReadInteger(stream) != 0;
    m_italic = Stream_ReadInteger(stream) != 0;
    // Packed like word 5 of a chunk record: 0x04000041 gives first 65, leaves the charset at its
    // default and sets antialias to 3.
    const uint32_t range = uint32_t(Stream_ReadInteger(stream));
    m_first = int32_t(range & 0xFFFF);
    if ((range >> 16 & 0xFF) != 0)
        m_charset = int32_t(range >> 16 & 0xFF);
    if ((range >> 24) != 0)
        m_antialias = int32_t(range >> 24) - 1;
    m_last = Stream_ReadInteger(stream);
    m_glyphBlock = static_cast<uint8_t*>(
        MemoryManager::Alloc(sizeof(CFontGlyph) * STREAM_GLYPHS, __FILE__, __LINE__, true));
    m_glyphs = static_cast<CFontGlyph**>(
        MemoryManager::Alloc(sizeof(CFontGlyph*) * STREAM_GLYPHS, __FILE__, __LINE__, true));
    for (int32_t i = 0; i < STREAM_GLYPHS; i++) {
        CFontGlyph* glyph = reinterpret_cast<CFontGlyph*>(m_glyphBlock) + i;
        // Record i stands for character i, which leaves the table sorted as Font_SearchGlyph needs
        // it.
        glyph->character = uint16_t(i);
        glyph->x = int16_t(Stream_ReadInteger(stream));
        glyph->y = int16_t(Stream_ReadInteger(stream));
        glyph->w = int16_t(Stream_ReadInteger(stream));
        glyph->h = int16_t(Stream_ReadInteger(stream));
        glyph->shift = int16_t(Stream_ReadInteger(stream));
        glyph->offset = int16_t(Stream_ReadInteger(stream));
        m_glyphs[i] = glyph;
        if (glyph->h > m_lineHeight)
            m_lineHeight = glyph->h;
    }
    m_glyphCount = STREAM_GLYPHS;
    const int32_t width = Stream_ReadInteger(stream);
    const int32_t height = Stream_ReadInteger(stream);
    // The version decides only how the pixel block is stored. The block is a stream of its own and
    // is deleted below.
    CStream* block = version == STREAM_VERSION_COMPRESSED ? Stream_ReadCompressed(stream) : Stream_ReadSubStream(stream);
    // The sheet's size is trusted only as far as the block holds its pixels.
    const int64_t pixels = int64_t(width) * int64_t(height);
    // The sheet has one byte per pixel. The product is taken in 64 bits, so 65536 by 65536 is
    // 4294967296 and fails against a small block, where 32 bits would wrap to 0.
    const bool fits = block != nullptr && width > 0 && height > 0 && pixels <= Stream_GetSize(block);
    if (fits) {
        m_sheetWidth = width;
        m_sheetHeight = height;
        m_pixelBytes = int32_t(pixels);
        m_alphaPixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(pixels), __FILE__, __LINE__, false));
        memcpy(m_alphaPixels, Stream_GetData(block), size_t(pixels));
    }
    // Comes after the copy and runs on both outcomes, as the block is no longer needed either way.
    if (block != nullptr)
        Stream_Delete(block);
    // The name and glyphs are already in place here, so they are dropped again to leave no
    // half-loaded font.
    if (!fits) {
        Clear();
        return false;
    }
    // No texture exists yet at this point; RecreateTexture makes one from the pixels.
    return true;
}
