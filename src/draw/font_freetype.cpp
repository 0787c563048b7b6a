// Fonts from font files: the FreeType face, its glyph table with kerning, and the cache size it gets.
#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/console.h"
#include "core/memory_manager.h"
#include "draw/font.h"
#include "draw/font_face.h"
#include "draw/font_kerning.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "script/builtin_variable.h"

// Turns the bytes of a font file into a usable CFontQM. InitFreeType resets the font, stores its
// name and style and calls LoadFreeTypeFace, which opens the face, sets its size, selects the
// Unicode map, builds the glyph table and then sizes the glyph cache. That order matters, because
// metrics depend on the size and the listed codes on the map. Failures are reported through
// m_valid, not a return value. FontFile_FindFaceByStyle stands apart and opens and closes faces of
// its own.
extern FT_Library g_FreeType;

namespace {

constexpr uint32_t LAST_LISTED_CODE = 0xFFFF;

// FreeType metrics are 26.6 fixed point, so the shift drops the 64ths and rounds down. Callers add
// 63 first to round up: an advance of 650 gives 713 >> 6 = 11 pixels, while an exact 640 gives 703
// >> 6 = 10.
int16_t Font_Floor64(FT_Pos value)
{
    return int16_t(value >> 6);
}

// One allocation holds the record and, directly behind it, 4 bytes for each kerning pair.
CFontGlyph* Font_NewGlyph(int32_t kerningPairs)
{
    return static_cast<CFontGlyph*>(
        MemoryManager::Alloc(sizeof(CFontGlyph) + size_t(kerningPairs) * 4, __FILE__, __LINE__, true));
}

} // namespace

// The glyph table of a face: the space, then one record per listed code up to 0xFFFF with its metrics,
// kerning pairs from the face's table, sorted by character. Codes above 0xFFFF are counted (the cache is
// sized by all of them) but get no record.
int32_t FontFace_BuildGlyphs(CFontQM* font, FT_Face face)
{
    // The listed codes, in the library's order; those above 0xFFFF count towards the cache only.
    int32_t listed = 0, kept = 0;
    FT_UInt index = 0;
    // A glyph index of 0 ends the walk, not a code of 0. This pass only counts, so that the
    // pointer table can be allocated at its exact size.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        listed++;
        kept += c <= LAST_LISTED_CODE;
    }
    // The extra record is the space made below. A face listing A, B and U+1F600 gives listed 3,
    // kept 2 and a table of 3.
    font->m_glyphCount = kept + 1;
    font->m_ownsGlyphs = true;
    font->m_glyphs = static_cast<CFontGlyph**>(
        MemoryManager::Alloc(sizeof(CFontGlyph*) * size_t(font->m_glyphCount), __FILE__, __LINE__, true));

    // Unlike the records in the loop, this one does not get x and y of -1, the mark by which
    // FontKerning_Add picks records and LookUpGlyph asks for a cache cell.
    CFontGlyph* space = Font_NewGlyph(0);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), 0);
    space->character = 32;
    space->shift = Font_Floor64(face->glyph->advance.x + 63);
    font->m_glyphs[0] = space;

    const FT_Pos ascender = face->size->metrics.ascender + 63;
    int32_t next = 1;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
        if (c > LAST_LISTED_CODE)
            continue;
        // Each load overwrites the face's single glyph slot, so the metrics must be read before
        // the next one.
        FT_Load_Glyph(face, index, 0);
        const FT_Glyph_Metrics& metrics = face->glyph->metrics;
        CFontGlyph* glyph = Font_NewGlyph(0);
        glyph->character = uint16_t(c);
        // Marks the glyph as having no place in the cache yet; LookUpGlyph acquires a cell when it
        // is first wanted.
        glyph->x = glyph->y = -1;
        glyph->w = Font_Floor64(metrics.width + 63);
        // Measured from the ascender line down to the glyph's bottom edge, not just the outline's
        // own height. With ascender 768 (831 after the 63), height 640 and bearing 576 this is 895
        // >> 6 = 13.
        glyph->h = Font_Floor64(metrics.height + ascender - metrics.horiBearingY);
        glyph->shift = Font_Floor64(face->glyph->advance.x + 63);
        glyph->offset = Font_Floor64(metrics.horiBearingX + 63);
        font->m_glyphs[next++] = glyph;
    }
    // The lookup by halving and the forward walk in FontKerning_Add both need this order, so it
    // comes before the kerning.
    std::sort(font->m_glyphs, font->m_glyphs + font->m_glyphCount, Font_GlyphBefore);
    if (FT_HAS_KERNING(face))
        FontKerning_Add(font, face);
    return listed;
}

void CFontQM::InitFreeType(const char* fileName, bool bold, bool italic, int32_t first, int32_t last, float size)
{
    Clear();
    const size_t length = fileName != nullptr ? strlen(fileName) + 1 : 1;
    m_faceName = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, true));
    if (fileName != nullptr)
        memcpy(m_faceName, fileName, length);
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = g_FontAntialias ? 3 : 0;
    LoadFreeTypeFace();
    if (m_valid && m_texture < 0 && m_sprite < 0 && m_faceName[0] != '\0')
        m_texture = Texture_CreateFromAlpha8(m_sheetWidth, m_sheetHeight, m_alphaPixels);
}

void CFontQM::LoadFreeTypeFace()
{
    int64_t length = 0;
    // A save file takes precedence over a bundled file of the same name.
    if (LoadSave_SaveFileExists(m_faceName))
        m_fileData = LoadSave_ReadSaveFile(m_faceName, &length);
    else if (LoadSave_BundleFileExists(m_faceName))
        m_fileData = LoadSave_ReadBundleFile(m_faceName, &length);
    if (m_fileData == nullptr || length > INT32_MAX) {
        g_pLogConsole->Output("FreeType :: unable to find font file %s\n", m_faceName);
        m_valid = false;
        return;
    }
    m_fileSize = int32_t(length);
    FT_Face face = nullptr;
    FT_Error error = g_FreeType != nullptr ? FT_New_Memory_Face(g_FreeType, m_fileData, m_fileSize, 0, &face)
                                           : FT_Err_Invalid_Library_Handle;
    if (error != 0) {
        g_pLogConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, m_faceName);
        m_valid = false;
        return;
    }
    // Stored as soon as the face is open, so that Clear closes it even if a later step fails.
    m_cache.face = face;
    // The size is in points at 96 dots per inch: 12 becomes 768 in 26.6 form, which is 12 * 96 /
    // 72 = 16 pixels per em. A width of 0 means the same as the height.
    error = FT_Set_Char_Size(face, 0, FT_F26Dot6(m_size * 64.0f), 96, 96);
    if (error != 0) {
        g_pLogConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        m_valid = false;
        return;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        g_pLogConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error,
            error);
        m_valid = false;
        return;
    }

    const int32_t listed = FontFace_BuildGlyphs(this, face);
    m_lineHeight = Font_Floor64(face->size->metrics.height + 63);

    int32_t edge = g_FontTexturePageSize;
    const int64_t cellArea = int64_t(Font_Floor64(face->size->metrics.max_advance + 63) + 4) * (m_lineHeight + 4);
    const int64_t entries = int64_t(listed) + 1;
    // Halves the square page while it has room for more than four times the entries. With cells of
    // 400 pixels and 100 entries, 1024 holds 2621 and 512 holds 655, both above 400, but 256 holds
    // 163, so the edge ends at 256. The cellArea test guards the division.
    while (edge > 1 && cellArea > 0 && int64_t(edge) * edge / cellArea > 4 * entries)
        edge /= 2;
    m_cache.Init(edge, edge, 16, face, int32_t(entries));
    // Runs parallel to m_glyphs, one cell pointer per record. Its presence is also what makes
    // LookUpGlyph use the cache.
    m_cellPerGlyph = static_cast<GlyphCell**>(
        MemoryManager::Alloc(sizeof(GlyphCell*) * size_t(m_glyphCount), __FILE__, __LINE__, true));
    m_texture = m_cache.page;
    m_texelInset = 0.0f;
    if (m_texture < 0)
        m_valid = false;
}

// Answers the index of the first face whose italic and bold bits equal style exactly, or -1. In a
// file with a regular and then a bold face, style 2 gives 1 and style 3 gives -1.
int32_t FontFile_FindFaceByStyle(const uint8_t* data, int64_t size, int32_t style)
{
    if (g_FreeType == nullptr || data == nullptr || size <= 0 || size > INT32_MAX)
        return -1;
    FT_Face face = nullptr;
    // Face index -1 opens no particular face; it serves to learn how many the data holds.
    if (FT_New_Memory_Face(g_FreeType, data, FT_Long(size), -1, &face) != 0)
        return -1;
    const FT_Long faces = face->num_faces;
    FT_Done_Face(face);
    for (FT_Long i = 0; i < faces; i++) {
        // One face that does not open must not hide a later match.
        if (FT_New_Memory_Face(g_FreeType, data, FT_Long(size), i, &face) != 0)
            continue;
        // FreeType's style flags carry italic in bit 0 and bold in bit 1.
        const int32_t bits = int32_t(face->style_flags & (FT_STYLE_FLAG_ITALIC | FT_STYLE_FLAG_BOLD));
        FT_Done_Face(face);
        if (bits == style)
            return int32_t(i);
    }
    return -1;
}
