// The glyph cache of FreeType fonts: equal cells of one RGBA page, taken oldest first, each glyph
// rasterised into its cell when first met and uploaded alone.
#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/memory_manager.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/gl_texture.h"
#include "gpu/texture_page.h"

namespace {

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
    case FT_PIXEL_MODE_MONO: return (line[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return uint8_t(((line[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 63);
    case FT_PIXEL_MODE_GRAY4: return uint8_t(((line[column >> 1] >> (4 - 4 * (column & 1))) & 15) * 7);
    default: return line[column];
    }
}

} // namespace

void GlyphCache_Init(GlyphCache* cache, int32_t width, int32_t height, int32_t, FT_Face face, int32_t glyphEntries)
{
    cache->face = face;
    cache->cellWidth = std::max<int32_t>(1, int32_t((face->size->metrics.max_advance + 63) >> 6));
    cache->cellHeight = std::max<int32_t>(1, int32_t((face->size->metrics.height + 63) >> 6));
    cache->spacingX = cache->spacingY = CELL_SPACING;
    // A page too small for one cell grows (up to the largest texture) until a cell fits.
    const int32_t largest = std::max(GLTexture_GetMaxSize(), 1);
    while ((width - 4 < cache->cellWidth || height - 4 < cache->cellHeight) && width < largest && height < largest) {
        width = std::min(std::max(width, 1) * 2, largest);
        height = std::min(std::max(height, 1) * 2, largest);
    }
    cache->textureWidth = width;
    cache->textureHeight = height;
    const int64_t across = (width - 4) / (cache->cellWidth + CELL_SPACING);
    const int64_t down = (height - 4) / (cache->cellHeight + CELL_SPACING);
    cache->cellCount = int32_t(std::max<int64_t>(0, std::min<int64_t>(glyphEntries, across * down)));
    cache->page = Texture_Create(width, height, false, false, 0);
    cache->texture = Texture_GetGLTexture(cache->page);
    if (cache->page < 0 || cache->texture == nullptr || cache->texture->pixels == nullptr) {
        cache->cellCount = 0;
        return;
    }
    GlyphCache_FillRect(cache, 0, 0, width, height);
    int32_t x = CELL_SPACING, y = CELL_SPACING;
    for (int32_t i = 0; i < cache->cellCount; i++) {
        GlyphCell* cell = static_cast<GlyphCell*>(MemoryManager::Alloc(sizeof(GlyphCell), __FILE__, __LINE__, true));
        cell->x = x;
        cell->y = y;
        cell->previous = cache->tail;
        if (cache->tail != nullptr)
            cache->tail->next = cell;
        else
            cache->head = cell;
        cache->tail = cell;
        x += cache->cellWidth + CELL_SPACING;
        if (cache->textureWidth - cache->cellWidth < x) {
            x = CELL_SPACING;
            y += cache->cellHeight + CELL_SPACING;
        }
    }
}

GlyphCell* GlyphCache_Acquire(GlyphCache* cache, CFontGlyph* glyph, uint32_t frame, bool antialias)
{
    GlyphCell* cell = cache->tail;
    if (cell == nullptr)
        return nullptr;
    if (cell != cache->head) {
        cache->tail = cell->previous;
        cache->tail->next = nullptr;
        cell->previous = nullptr;
        cell->next = cache->head;
        cache->head->previous = cell;
        cache->head = cell;
    }
    if (cell->glyph != nullptr) {
        // Quads of this frame may still sample the cell.
        if (cell->stamp == frame)
            Graphics_Flush();
        cell->glyph->x = cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y);
    GlyphCache_FillRect(cache, cell->x, cell->y, cache->cellWidth, cache->cellHeight);

    FT_Face face = cache->face;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->character), 0) == 0
        && FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const FT_Pos top = (face->size->metrics.ascender + 63 - face->glyph->metrics.horiBearingY) >> 6;
        const int32_t firstRow = cell->y + int32_t(std::max<FT_Pos>(0, top));
        // Only the part of the bitmap inside the cell is copied.
        const int32_t rows = std::min<int32_t>(int32_t(bitmap.rows), cell->y + cache->cellHeight - firstRow);
        const int32_t columns = std::min<int32_t>(int32_t(bitmap.width), cache->cellWidth);
        uint8_t* pixels = cache->texture->pixels;
        for (int32_t r = 0; r < rows; r++)
            for (int32_t c = 0; c < columns; c++) {
                uint8_t* texel = pixels + (int64_t(firstRow + r) * cache->textureWidth + cell->x + c) * 4;
                texel[0] = texel[1] = texel[2] = 255;
                texel[3] = GlyphCache_Alpha(bitmap, r, c);
            }
    }
    GLTexture_UpdateRegion(cache->texture, cell->x, cell->y, cache->cellWidth, cache->cellHeight);
    return cell;
}

void GlyphCache_Clear(GlyphCache* cache)
{
    for (GlyphCell* cell = cache->head; cell != nullptr;) {
        GlyphCell* next = cell->next;
        MemoryManager::Free(cell);
        cell = next;
    }
    cache->head = cache->tail = nullptr;
    cache->cellCount = 0;
    cache->page = -1;
    cache->texture = nullptr;
}
