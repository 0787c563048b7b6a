// The default font, made on first use: the "builtin" font record for newer game files, else the "debug"
// sheet font over embedded image 15.
#include <cstring>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "draw/embedded_data.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"

namespace {

// Builds one shared fallback font on first request and hands out the same pointer until it is
// freed. Depending on the game data format, either a stored record with kerning or a plain sheet
// with fixed boxes fills it. Both ways copy the face name, lay the glyph records in a single block
// reached through a pointer table, make a texture from embedded image bytes and describe it with a
// page entry owned by the font.
CFontQM* s_DefaultFont = nullptr;

// Both ends are included, so the sheet has 136 - 32 + 1 = 105 glyphs.
constexpr int32_t DEBUG_FIRST = 32;
constexpr int32_t DEBUG_LAST = 136;

char* Default_CopyText(const char* text)
{
    const size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    memcpy(copy, text, length);
    return copy;
}

// A page entry covering the whole page.
void Default_SetPageEntry(CFontQM* font, int32_t page, int32_t width, int32_t height)
{
    // The same memory is kept twice: as raw bytes in the owning field and as the typed entry that
    // drawing reads, so it must be released only once.
    font->m_pageEntryOwned = static_cast<uint8_t*>(
        MemoryManager::Alloc(sizeof(TexturePageEntry), __FILE__, __LINE__, true));
    TexturePageEntry* entry = reinterpret_cast<TexturePageEntry*>(font->m_pageEntryOwned);
    // The entry stores 16-bit sizes, so a page side must not exceed 32767.
    const int16_t w = int16_t(width), h = int16_t(height);
    *entry = {0, 0, w, h, 0, 0, w, h, w, h, int16_t(page)};
    font->m_pageEntry = entry;
    TextureEntry_Register(entry);
    font->m_sheetWidth = width;
    font->m_sheetHeight = height;
}

// The glyph pointers and one block of records with their kerning pairs.
void Default_AllocGlyphs(CFontQM* font, int32_t count, size_t recordBytes)
{
    // The extra byte keeps the request above zero even for a font with no glyphs.
    font->m_glyphs = static_cast<CFontGlyph**>(
        MemoryManager::Alloc(sizeof(CFontGlyph*) * size_t(count) + 1, __FILE__, __LINE__, true));
    font->m_glyphBlock = static_cast<uint8_t*>(MemoryManager::Alloc(recordBytes + 1, __FILE__, __LINE__, true));
    font->m_glyphCount = count;
}

void Default_MakeBuiltin(CFontQM* font)
{
    const BuiltinFontRecord& record = g_BuiltinFontRecord;
    font->m_faceName = Default_CopyText(record.faceName);
    font->m_size = float(record.size);
    font->m_bold = record.bold != 0;
    font->m_italic = record.italic != 0;
    // One number packs three fields: the low 16 bits, the next 8, and the top 8 stored one higher
    // than the value. For example 0x02010020 gives first 32, charset 1 and antialias 1, and a top
    // byte of 0 gives -1.
    font->m_first = int32_t(record.range & 0xFFFF);
    font->m_charset = int32_t(record.range >> 16 & 0xFF);
    font->m_antialias = int32_t(record.range >> 24) - 1;
    font->m_last = record.last;
    font->m_xScale = record.xScale;
    font->m_yScale = record.yScale;
    // Records differ in length, so a first pass adds them up: 16 bytes plus 4 per kerning pair,
    // making 24 for a glyph with two pairs. The copying loop below must step by the same amounts
    // or it would run past the block.
    size_t bytes = 0;
    for (int32_t i = 0; i < record.glyphCount; i++)
        bytes += sizeof(CFontGlyph) + size_t(record.glyphs[i].glyph.kerningCount) * 4;
    Default_AllocGlyphs(font, record.glyphCount, bytes);
    uint8_t* at = font->m_glyphBlock;
    for (int32_t i = 0; i < record.glyphCount; i++) {
        const BuiltinFontGlyph& source = record.glyphs[i];
        memcpy(at, &source.glyph, sizeof(CFontGlyph));
        // The kerning pointer is read only when there are pairs, so it need not be valid for a
        // glyph without them.
        if (source.glyph.kerningCount > 0)
            memcpy(at + sizeof(CFontGlyph), source.kerning, size_t(source.glyph.kerningCount) * 4);
        // Because of the uneven lengths, glyphs are reached through this table and not by indexing
        // the block.
        font->m_glyphs[i] = reinterpret_cast<CFontGlyph*>(at);
        at += sizeof(CFontGlyph) + size_t(source.glyph.kerningCount) * 4;
        if (source.glyph.h > font->m_lineHeight)
            font->m_lineHeight = source.glyph.h;
    }
    const int32_t page = Texture_CreateFromImageData(record.png, record.pngLength);
    const TexturePage* texture = Texture_Get(page);
    // Without a texture there is no page entry, and GetImage then falls back to the index in
    // m_texture.
    if (texture != nullptr)
        Default_SetPageEntry(font, page, texture->width, texture->height);
    font->m_texture = page;
}

void Default_MakeDebug(CFontQM* font)
{
    font->m_faceName = Default_CopyText("debug");
    font->m_size = 10.0f;
    font->m_antialias = 3;
    font->m_texelInset = 0.5f;
    font->m_first = DEBUG_FIRST;
    font->m_last = DEBUG_LAST;
    const int32_t count = DEBUG_LAST - DEBUG_FIRST + 1;
    Default_AllocGlyphs(font, count, sizeof(CFontGlyph) * size_t(count));
    for (int32_t i = 0; i < count; i++) {
        // No glyph here has kerning, so all records are 16 bytes and the block can be indexed as
        // an array.
        CFontGlyph* glyph = reinterpret_cast<CFontGlyph*>(font->m_glyphBlock) + i;
        // Four bytes per glyph give its place and size in the sheet, and the width serves as the
        // advance too. Entry 33 belongs to character 65.
        const uint8_t* box = g_DebugSheetGlyphs[i];
        *glyph = {uint16_t(DEBUG_FIRST + i), box[0], box[1], box[2], box[3], box[2], 0, 0};
        font->m_glyphs[i] = glyph;
        if (glyph->h > font->m_lineHeight)
            font->m_lineHeight = glyph->h;
    }
    const int32_t page = Texture_CreateFromImageData(EmbeddedImage_GetData(EMBEDDED_SHEET_IMAGE),
        EmbeddedImage_GetSize(EMBEDDED_SHEET_IMAGE));
    // The sheet size is fixed here and not read from the texture, so another image size means
    // changing these numbers as well.
    Default_SetPageEntry(font, page, 256, 128);
    font->m_texture = page;
}

} // namespace

CFontQM* Font_Default()
{
    if (s_DefaultFont == nullptr) {
        s_DefaultFont = CFontQM::Create();
        // The format flag is looked at only when the font is made; a later change has no effect
        // until the font is freed and requested again.
        if (GameData_NewFormat)
            Default_MakeBuiltin(s_DefaultFont);
        else
            Default_MakeDebug(s_DefaultFont);
    }
    return s_DefaultFont;
}

void Font_FreeDefault()
{
    CFontQM::Delete(s_DefaultFont);
    // Clearing the pointer lets the next Font_Default build a new font; pointers it returned
    // earlier must no longer be used.
    s_DefaultFont = nullptr;
}
