// The font table's reader of the "FONT" chunk: every record in its older or newer form, glyphs in place.
#include "draw/draw_setup.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "draw/font.h"
#include "format/game_header.h"
#include "format/game_reader.h"
#include "gpu/batch.h"

namespace {

// Reads the FONT chunk into g_Fonts. Font_Load takes a count and a list of record offsets, creates
// a font for each non-zero offset and has CFontQM::Load fill it. Names are copied, but glyph
// records and page entries are pointed to inside r->file, so that buffer must stay in place as
// long as the fonts are used. A failed check ends the load with false, and the fonts stored before
// it remain in the table.
constexpr uint8_t NEWER_FONT_VERSION = 17;
constexpr int64_t PAGE_ENTRY_BYTES = 22;

char* Font_CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    memcpy(copy, text, length);
    return copy;
}

void Font_SizeTable(int32_t count)
{
    // The extra byte keeps the request above zero when the count is 0.
    g_Fonts.fonts = static_cast<CFontQM**>(
        MemoryManager::Alloc(sizeof(CFontQM*) * size_t(count) + 1, __FILE__, __LINE__, true));
    g_Fonts.names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * size_t(count) + 1, __FILE__, __LINE__, true));
    g_Fonts.count = count;
    g_Fonts.capacity = count;
}

// Glyph records and page entries are used in place, so they must be whole and 16-bit aligned.
bool Font_CheckRecord(GameReader* r, int64_t at, int64_t bytes)
{
    if ((at & 1) != 0)
        return GameReader_Fault(r, at);
    return GameReader_Check(r, at, bytes);
}

} // namespace

// The newer form has one word more: the ascender offset at word 10 pushes the glyph count to word
// 11. On false the font may be partly filled, and Font_Load deletes it.
bool CFontQM::Load(GameReader* r, int64_t at, bool newer)
{
    Clear();
    uint32_t words[12] = {};
    for (int i = 0; i < (newer ? 12 : 11); i++)
        if (!GameReader_U32(r, at + 4 * i, &words[i]))
            return false;
    const char* faceName = nullptr;
    if (!GameReader_Text(r, words[1], &faceName))
        return false;
    m_faceName = Font_CopyText(faceName);
    const int32_t sizeWord = int32_t(words[2]);
    // A newer record can hold a fractional size as a negated float, whose sign bit also makes the
    // integer negative. 0xC1480000 is -12.5 and gives 12.5, while a plain 12 is taken as a whole
    // number.
    if (newer && sizeWord < 0) {
        float size;
        memcpy(&size, &words[2], 4);
        m_size = -size;
    } else {
        m_size = float(sizeWord);
    }
    m_bold = words[3] != 0;
    m_italic = words[4] != 0;
    // Word 5 packs three values: 0x03010020 gives first 32, charset 1 and antialias 3 - 1 = 2. A
    // zero byte leaves what Clear set.
    m_first = int32_t(words[5] & 0xFFFF);
    if ((words[5] >> 16 & 0xFF) != 0)
        m_charset = int32_t(words[5] >> 16 & 0xFF);
    if ((words[5] >> 24) != 0)
        m_antialias = int32_t(words[5] >> 24) - 1;
    m_last = int32_t(words[6]);
    if (words[7] != 0) {
        if (!Font_CheckRecord(r, words[7], PAGE_ENTRY_BYTES))
            return false;
        m_pageEntry = reinterpret_cast<const TexturePageEntry*>(r->file + words[7]);
        m_sheetWidth = m_pageEntry->sourceWidth;
        m_sheetHeight = m_pageEntry->sourceHeight;
    }
    memcpy(&m_xScale, &words[8], 4);
    memcpy(&m_yScale, &words[9], 4);
    const uint32_t glyphCount = newer ? words[11] : words[10];
    const int64_t list = at + 4 * (newer ? 12 : 11);
    if (newer)
        m_ascenderOffset = int32_t(words[10]);
    // The cap comes before the allocation and keeps the count within the signed m_glyphCount.
    if (glyphCount > uint32_t(INT32_MAX / 8) || !GameReader_Check(r, list, int64_t(glyphCount) * 4))
        return false;
    m_glyphs = static_cast<CFontGlyph**>(
        MemoryManager::Alloc(sizeof(CFontGlyph*) * glyphCount + 1, __FILE__, __LINE__, true));
    for (uint32_t i = 0; i < glyphCount; i++) {
        uint32_t offset = 0;
        // The result can be ignored, since the whole list was checked above.
        GameReader_U32(r, list + 4 * int64_t(i), &offset);
        if (!Font_CheckRecord(r, offset, sizeof(CFontGlyph)))
            return false;
        CFontGlyph* glyph = reinterpret_cast<CFontGlyph*>(r->file + offset);
        const int64_t kerning = glyph->kerningCount > 0 ? glyph->kerningCount : 0;
        // The second check needs kerningCount, which may only be read once the first has covered
        // the fixed part of the record.
        if (!GameReader_Check(r, offset, int64_t(sizeof(CFontGlyph)) + kerning * 4))
            return false;
        m_glyphs[i] = glyph;
        // Raised record by record, so that the count covers only filled entries if a later one
        // fails.
        m_glyphCount = int32_t(i + 1);
        if (glyph->h > m_lineHeight)
            m_lineHeight = glyph->h;
    }
    return true;
}

bool Font_Load(GameReader* r)
{
    Font_Init();
    uint32_t count = 0;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    Font_SizeTable(int32_t(count));
    const bool newer = g_GameHeader.version >= NEWER_FONT_VERSION;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at = 0;
        GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &at);
        // A zero offset is an empty slot. It keeps its index, so the fonts after it keep their
        // numbers.
        if (at == 0)
            continue;
        uint32_t nameAt = 0;
        const char* name = nullptr;
        CFontQM* font = CFontQM::Create();
        if (!GameReader_U32(r, at, &nameAt) || !GameReader_Text(r, nameAt, &name) || !font->Load(r, at, newer)) {
            // This font is not in the table yet, so nothing else would free it.
            CFontQM::Delete(font);
            return false;
        }
        g_Fonts.fonts[i] = font;
        g_Fonts.names[i] = Font_CopyText(name);
    }
    return true;
}
