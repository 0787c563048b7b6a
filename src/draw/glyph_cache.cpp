// The glyph cache of FreeType fonts: equal cells of one RGBA page, taken oldest first, each glyph
// rasterised into its cell when first met and uploaded alone.
#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/memory_manager.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"

namespace {

// Keeps rendered FreeType glyphs in a texture page whose cells form a doubly linked list. Init
// sizes the cells from the face's metrics and lines them up; Acquire moves the tail cell to the
// head, takes it from its former glyph and draws the new one; Clear frees the list. A glyph's x
// and y give its cell, and -1 in both marks one that has lost it. The face needs its size set
// before Init, which reads the metrics.
constexpr uint32_t EMPTY_TEXEL = 0x00FFFFFFu; // white, alpha 0
constexpr int32_t CELL_SPACING = 2;

void GlyphCache_FillRect(GlyphCache* cache, int32_t x, int32_t y, int32_t w, int32_t h)
{
    uint8_t* pixels = cache->texture->pixels;
    const int32_t x1 = std::min(x + w, cache->textureWidth), y1 = std::min(y + h, cache->textureHeight);
    for (int32_t row = std::max(y, 0); row < y1; row++)
        for (int32_t column = std::max(x, 0); column < x1; column++)
            memcpy(pixels + (int64_t(row) * cache->textureWidth + column) * 4, &EMPTY_TEXEL, 4);
}

uint8_t GlyphCache_Alpha(const FT_Bitmap& bitmap, int32_t row, int32_t column)
{
    const uint8_t* line = bitmap.buffer + int64_t(row) * bitmap.pitch;
    switch (bitmap.pixel_mode) {
    // Packed pixels start at the high bit: mono column 10 is byte 1 with mask 0x20, and in the
    // two-bit case column 5 is byte 1 shifted by 4.
    case FT_PIXEL_MODE_MONO: return (line[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return uint8_t(((line[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 63);
    case FT_PIXEL_MODE_GRAY4: return uint8_t(((line[column >> 1] >> (4 - 4 * (column & 1))) & 15) * 7);
    default: return line[column];
    }
}

} // namespace

void GlyphCache::Init(int32_t width, int32_t height, int32_t, FT_Face fontFace, int32_t glyphEntries)
{
    face = fontFace;
    // Metrics are in 1/64 pixel and round up: a max_advance of 650 gives (650 + 63) >> 6 = 11
    // pixels. The minimum of 1 keeps the cell size positive.
    cellWidth = std::max<int32_t>(1, int32_t((face->size->metrics.max_advance + 63) >> 6));
    cellHeight = std::max<int32_t>(1, int32_t((face->size->metrics.height + 63) >> 6));
    spacingX = spacingY = CELL_SPACING;
    // A page too small for one cell grows (up to the largest texture) until a cell fits.
    const int32_t largest = std::max(GLTexture_GetMaxSize(), 1);
    while ((width - 4 < cellWidth || height - 4 < cellHeight) && width < largest && height < largest) {
        width = std::min(std::max(width, 1) * 2, largest);
        height = std::min(std::max(height, 1) * 2, largest);
    }
    textureWidth = width;
    textureHeight = height;
    // The 4 allows for two spacings at the edges: a width of 256 with 20-pixel cells gives 252 /
    // 22 = 11 across.
    const int64_t across = (width - 4) / (cellWidth + CELL_SPACING);
    const int64_t down = (height - 4) / (cellHeight + CELL_SPACING);
    cellCount = int32_t(std::max<int64_t>(0, std::min<int64_t>(glyphEntries, across * down)));
    page = Texture_Create(width, height, false, false, 0);
    texture = Texture_GetGLTexture(page);
    if (page < 0 || texture == nullptr || texture->pixels == nullptr) {
        // With no cells the list gains nothing, and on an empty list Acquire returns null.
        cellCount = 0;
        return;
    }
    GlyphCache_FillRect(this, 0, 0, width, height);
    int32_t x = CELL_SPACING, y = CELL_SPACING;
    for (int32_t i = 0; i < cellCount; i++) {
        GlyphCell* cell = static_cast<GlyphCell*>(MemoryManager::Alloc(sizeof(GlyphCell), __FILE__, __LINE__, true));
        cell->x = x;
        cell->y = y;
        // Cells join at the tail of the present list, so a second Init needs Clear first.
        cell->previous = tail;
        if (tail != nullptr)
            tail->next = cell;
        else
            head = cell;
        tail = cell;
        x += cellWidth + CELL_SPACING;
        // The next cell would pass the right edge: at 256 wide with 20-pixel cells, x goes from
        // 222 to 244, beyond 236, so a new row starts.
        if (textureWidth - cellWidth < x) {
            x = CELL_SPACING;
            y += cellHeight + CELL_SPACING;
        }
    }
}

GlyphCell* GlyphCache::Acquire(CFontGlyph* glyph, uint32_t frame, bool antialias)
{
    GlyphCell* cell = tail;
    if (cell == nullptr)
        return nullptr;
    // A lone cell is head and tail at once and has no previous cell to become the tail.
    if (cell != head) {
        tail = cell->previous;
        tail->next = nullptr;
        cell->previous = nullptr;
        cell->next = head;
        head->previous = cell;
        head = cell;
    }
    if (cell->glyph != nullptr) {
        // Quads of this frame may still sample the cell.
        if (cell->stamp == frame)
            Graphics_Flush();
        // The former owner must lose its position, or it would point at another glyph's pixels.
        cell->glyph->x = cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y);
    // The new bitmap may be smaller than the old one, so the cell is blanked first; it also stays
    // blank if FreeType fails.
    GlyphCache_FillRect(this, cell->x, cell->y, cellWidth, cellHeight);

    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->character), 0) == 0
        && FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // This lines glyphs up on a common baseline: ascender 640 and bearing 448 give (640 + 63 -
        // 448) >> 6 = 3 rows down from the cell's top.
        const FT_Pos top = (face->size->metrics.ascender + 63 - face->glyph->metrics.horiBearingY) >> 6;
        const int32_t firstRow = cell->y + int32_t(std::max<FT_Pos>(0, top));
        // Only the part of the bitmap inside the cell is copied.
        const int32_t rows = std::min<int32_t>(int32_t(bitmap.rows), cell->y + cellHeight - firstRow);
        const int32_t columns = std::min<int32_t>(int32_t(bitmap.width), cellWidth);
        uint8_t* pixels = texture->pixels;
        for (int32_t r = 0; r < rows; r++)
            for (int32_t c = 0; c < columns; c++) {
                uint8_t* texel = pixels + (int64_t(firstRow + r) * textureWidth + cell->x + c) * 4;
                texel[0] = texel[1] = texel[2] = 255;
                texel[3] = GlyphCache_Alpha(bitmap, r, c);
            }
    }
    GLTexture_UpdateRegion(texture, cell->x, cell->y, cellWidth, cellHeight);
    return cell;
}

void GlyphCache::Clear()
{
    for (GlyphCell* cell = head; cell != nullptr;) {
        GlyphCell* next = cell->next;
        MemoryManager::Free(cell);
        cell = next;
    }
    head = tail = nullptr;
    cellCount = 0;
    page = -1;
    texture = nullptr;
}
