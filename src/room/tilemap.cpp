// Tilemap drawing: tileset texture coordinates, visible cell ranges, cell quads, single tiles, the cell under
// a room point and resizing.
#include "room/tilemap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "core/numbers.h"
#include "format/game_file.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "room/background.h"
#include "room_record/layer.h"
#include "room_record/room.h"

// Every later divisor depends on this test: tileColumns in Tileset_ShownTile, framesPerTile in
// Tilemap_Frame, and the tile sizes in Tilemap_CellRange. The drawing functions reach it through
// Tileset_GetTexCoords, which answers page -1 when it fails.
bool Tileset_Usable(const CBackground* t)
{
    return t && t->tileWidth > 0 && t->tileHeight > 0 && t->tileColumns > 0 && t->framesPerTile > 0 && t->tileTable
           && t->tileCount > 0;
}

// Page -1 marks failure, and callers must test it before using the other fields. With `simple`
// set, a tile's corner is base + column * step; otherwise only the page and the two ratios are
// filled in.
TileTexCoords Tileset_GetTexCoords(const CBackground* tileset)
{
    TileTexCoords t{};
    t.page = -1;
    if (!Tileset_Usable(tileset))
        return t;
    float tw = float(tileset->tileWidth), th = float(tileset->tileHeight);
    float bx = float(tileset->tileBorderX), by = float(tileset->tileBorderY);
    // Without a page entry the tileset owns its whole texture, so coordinates are plain pixels
    // divided by size. For 16-pixel tiles with a border of 2 in a texture 160 wide, tileU is 0.1,
    // uBase 0.0125 and uStep 0.125, that is 20 pixels per column.
    if (!tileset->entry) {
        if (!Texture_Exists(tileset->textureId) || tileset->width <= 0 || tileset->height <= 0)
            return t;
        float w = float(tileset->width), h = float(tileset->height);
        t.page = tileset->textureId;
        t.tileU = tw / w, t.tileV = th / h;
        t.uBase = bx / w, t.vBase = by / h;
        t.uStep = 2.0f * t.uBase + t.tileU;
        t.vStep = 2.0f * t.vBase + t.tileV;
        t.xRatio = t.yRatio = 1.0f;
        t.simple = true;
        return t;
    }
    TexturePageEntry e;
    // The bytewise copy puts no alignment demand on the entry's address.
    std::memcpy(&e, tileset->entry, sizeof e);
    const TexturePage* page = Texture_Exists(e.texturePage) ? Texture_Get(e.texturePage) : nullptr;
    if (!page || e.fullWidth <= 0 || e.fullHeight <= 0 || e.targetWidth <= 0 || e.targetHeight <= 0)
        return t;
    t.page = e.texturePage;
    // Coordinates can be stepped evenly only if the kept rectangle is the full image. A trimmed
    // image has lost edge pixels, so its cells go through the background draw instead.
    bool untrimmed = e.targetX == 0 && e.targetY == 0 && e.targetWidth == e.fullWidth && e.targetHeight == e.fullHeight;
    if (untrimmed) {
        float tx = page->texelWidth, ty = page->texelHeight;
        // Page pixels per image pixel: a source 128 wide for a target 256 wide gives 0.5, so a
        // 16-pixel tile covers 8 pixels of the page. Borders are scaled the same way.
        t.xRatio = float(e.sourceWidth) / float(e.targetWidth);
        t.yRatio = float(e.sourceHeight) / float(e.targetHeight);
        t.tileU = tw * tx * t.xRatio;
        t.tileV = th * ty * t.yRatio;
        float borderU = bx * tx * t.xRatio, borderV = by * ty * t.yRatio;
        t.uBase = float(e.sourceX) * tx + borderU;
        t.vBase = float(e.sourceY) * ty + borderV;
        t.uStep = 2.0f * borderU + t.tileU;
        t.vStep = 2.0f * borderV + t.tileV;
        t.simple = true;
    } else {
        // Page pixels per image pixel are those of the kept rectangle: against the full size they would
        // shrink every cell by how much the packer trimmed away.
        t.xRatio = float(e.sourceWidth) / float(e.targetWidth);
        t.yRatio = float(e.sourceHeight) / float(e.targetHeight);
        t.simple = false;
    }
    return t;
}

// The table holds framesPerTile entries per tile, one after another: with 4 frames, tile 3 at
// frame 2 reads entry 14. The tileset must have passed Tileset_Usable, and `out` is written only
// on success.
bool Tileset_ShownTile(const CBackground* tileset, uint32_t word, int32_t frame, ShownTile* out)
{
    uint32_t tile = word & TILE_INDEX_MASK;
    if (tile == 0 || int64_t(tile) >= tileset->tileCount)
        return false;
    int64_t at = int64_t(tile) * tileset->framesPerTile + frame;
    // Keeps the read inside the table whatever frame the caller passes.
    if (at < 0 || at >= int64_t(tileset->tileCount) * tileset->framesPerTile)
        return false;
    uint32_t shown;
    std::memcpy(&shown, tileset->tileTable + at * 4, sizeof shown);
    if (shown == 0)
        return false;
    uint32_t columns = uint32_t(tileset->tileColumns);
    // Entries count along the rows of the image: entry 13 with 5 columns is column 3, row 2.
    out->column = shown % columns;
    out->row = shown / columns;
    return true;
}

// The buffer must have room for six vertices, because the quad is written as two separate
// triangles.
void Tileset_WriteQuad(void* vertices, const TileTexCoords& t, ShownTile shown, uint32_t word, float x0, float y0,
    float tileWidth, float tileHeight, float depth)
{
    float x1 = x0 + tileWidth, y1 = y0 + tileHeight;
    float ua = float(shown.column) * t.uStep + t.uBase, va = float(shown.row) * t.vStep + t.vBase;
    float ub = ua + t.tileU, vb = va + t.tileV;
    float uL = ua, uR = ub, vT = va, vB = vb;
    // Mirror and flip swap the coordinates before the rotation is applied, so they act on the
    // unrotated tile. Changing this order would change how combined bits look.
    if (word & TILE_MIRROR)
        std::swap(uL, uR);
    if (word & TILE_FLIP)
        std::swap(vT, vB);
    float tl[2], tr[2], bl[2], br[2];
    // A quarter turn clockwise: the image's top-left corner lands at the quad's top right. Only
    // texture coordinates turn; the quad keeps its width and height.
    if (word & TILE_ROTATE) {
        tl[0] = uL, tl[1] = vB, tr[0] = uL, tr[1] = vT, bl[0] = uR, bl[1] = vB, br[0] = uR, br[1] = vT;
    } else {
        tl[0] = uL, tl[1] = vT, tr[0] = uR, tr[1] = vT, bl[0] = uL, bl[1] = vB, br[0] = uR, br[1] = vB;
    }
    auto* v = static_cast<BatchVertex*>(vertices);
    const uint32_t white = 0xFFFFFFFFu;
    // Triangles are top-left, top-right, bottom-left, then bottom-left, top-right, bottom-right;
    // the shared corners are copied.
    v[0] = BatchVertex{tl[0], tl[1], white, x0, y0, depth};
    v[1] = BatchVertex{tr[0], tr[1], white, x1, y0, depth};
    v[2] = BatchVertex{bl[0], bl[1], white, x0, y1, depth};
    v[3] = v[2];
    v[4] = v[1];
    v[5] = BatchVertex{br[0], br[1], white, x1, y1, depth};
}

// With 16-pixel tiles, a map at 0 and a rectangle from 40 to 100, the columns are 2 up to but not
// including 7. The end adds one tile width so that the partly visible last column counts. The
// 64-bit sums cannot overflow.
void Tilemap_CellRange(const VisibleRect& rect, int32_t ix, int32_t iy, int32_t tileWidth, int32_t tileHeight,
    int32_t width, int32_t height, int32_t out[4])
{
    int64_t firstColumn = (int64_t(rect.left) - ix) / tileWidth;
    int64_t endColumn = (int64_t(tileWidth) - ix + rect.right) / tileWidth;
    int64_t firstRow = (int64_t(rect.top) - iy) / tileHeight;
    int64_t endRow = (int64_t(tileHeight) - iy + rect.bottom) / tileHeight;
    out[0] = int32_t(std::max<int64_t>(firstColumn, 0));
    out[1] = int32_t(std::clamp<int64_t>(endColumn, INT32_MIN, width));
    // The end is not raised to 0, so a map outside the rectangle can give an end at or below the
    // start. Tilemap_Draw takes that as nothing to draw.
    out[2] = int32_t(std::max<int64_t>(firstRow, 0));
    out[3] = int32_t(std::clamp<int64_t>(endRow, INT32_MIN, height));
}

// The frame within the tile's animation: the remainder keeps the frame's sign.
static int32_t Tilemap_Frame(int32_t frame, int32_t framesPerTile)
{
    return frame % framesPerTile;
}

// One cell of a trimmed tileset through the general background draw.
static void Tilemap_DrawTrimmedCell(CBackground* tileset, const TileTexCoords& t, ShownTile shown, uint32_t word,
    float x, float y)
{
    // Mirror and flip become scales of -1 here. A negative scale draws to the other side of the
    // origin, so dx and dy move the origin to bring the image back into its cell: a mirrored,
    // unrotated cell shifts right by one tile width.
    float m = (word & TILE_MIRROR) ? 1.0f : 0.0f, f = (word & TILE_FLIP) ? 1.0f : 0.0f;
    bool rotate = (word & TILE_ROTATE) != 0;
    float sx = 1.0f - 2.0f * m, sy = 1.0f - 2.0f * f;
    float tw = float(tileset->tileWidth), th = float(tileset->tileHeight);
    float hw = tw * 0.5f, hh = th * 0.5f;
    float dx, dy;
    // After the -90 degree turn the image's height runs along x, so the offsets trade axes. With
    // neither mirror nor flip, dx is the full tile height and dy is 0.
    if (rotate) {
        dx = sy * hh + hh;
        dy = hw - sx * hw;
    } else {
        dx = hw - sx * hw;
        dy = hh - sy * hh;
    }
    float bx = float(tileset->tileBorderX), by = float(tileset->tileBorderY);
    // Source position in page pixels: column 2 of 16-pixel tiles with border 2 and ratio 1 starts
    // at 2 * 20 + 2 = 42.
    float left = float(shown.column) * (2.0f * bx * t.xRatio + tw * t.xRatio) + bx * t.xRatio;
    float top = float(shown.row) * (2.0f * by * t.yRatio + th * t.yRatio) + by * t.yRatio;
    // The source size is multiplied by the ratio and the scale divided by it, so the drawn size
    // stays the tile size: at ratio 0.5, 8 page pixels are drawn at scale 2.
    tileset->DrawGeneral(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, left, top, tw * t.xRatio, th * t.yRatio,
        x + dx, y + dy, sx / t.xRatio, sy / t.yRatio, rotate ? -90.0f : 0.0f, 1.0f);
}

// With a layer, the position is layer plus map offset and the depth comes from the graphics state;
// the x, y and depth arguments count only when the layer is null.
void Tilemap_Draw(const VisibleRect& rect, CLayer* layer, CLayerTilemapElement* map, float x, float y, float depth)
{
    CBackground* tileset = Background_Data(map->tileset);
    if (!tileset || !map->tiles || map->width <= 0 || map->height <= 0)
        return;
    TileTexCoords t = Tileset_GetTexCoords(tileset);
    // This also stops unusable tilesets, so the divisions by frames and tile size below never meet
    // a zero.
    if (t.page < 0)
        return;
    float px = x, py = y;
    if (layer) {
        px = layer->x + map->x;
        py = layer->y + map->y;
        depth = Graphics_GetDepth();
    }
    // A bit must be set in both masks to take effect; without TILE_MIRROR in either one, mirrored
    // cells draw unmirrored.
    uint32_t mask = map->mask & g_TileGlobalMask;
    int32_t frame = Tilemap_Frame(Float_ToInt32Clamped(map->frame), tileset->framesPerTile);
    int32_t tw = tileset->tileWidth, th = tileset->tileHeight;
    // Trimmed tilesets draw all cells of the map, without narrowing them to the visible rectangle.
    if (!t.simple) {
        for (int32_t r = 0; r < map->height; r++)
            for (int32_t c = 0; c < map->width; c++) {
                uint32_t word = map->tiles[int64_t(r) * map->width + c] & mask;
                ShownTile shown;
                if (Tileset_ShownTile(tileset, word, frame, &shown))
                    Tilemap_DrawTrimmedCell(
                        tileset, t, shown, word, px + float(c) * float(tw), py + float(r) * float(th));
            }
        return;
    }
    int32_t range[4];
    Tilemap_CellRange(rect, Float_ToInt32Clamped(px), Float_ToInt32Clamped(py), tw, th, map->width, map->height, range);
    int64_t columns = int64_t(range[1]) - range[0], rows = int64_t(range[3]) - range[2];
    if (rows <= 0 || columns <= 0)
        return;
    GLTexture* texture = Texture_GetGLTexture(t.page);
    // Counts the cells not yet visited, including the current one; it also falls for skipped cells
    // and so bounds the quads still needed.
    int64_t remaining = rows * columns;
    int32_t quadsLeft = 0;
    uint8_t* out = nullptr;
    const int32_t quadBytes = 6 * int32_t(sizeof(BatchVertex));
    for (int32_t r = range[2]; r < range[3]; r++) {
        const uint32_t* row = map->tiles + int64_t(r) * map->width;
        for (int32_t c = range[0]; c < range[1]; c++, remaining--) {
            uint32_t word = row[c] & mask;
            ShownTile shown;
            if (!Tileset_ShownTile(tileset, word, frame, &shown))
                continue;
            if (quadsLeft == 0) {
                // The reservation counts the current cell, so the last cell always gets its quad.
                int64_t quads = std::clamp<int64_t>(remaining, 1, std::max(1, Graphics_GetMaxVerts() / 6));
                out = static_cast<uint8_t*>(
                    Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, int32_t(quads) * 6));
                if (!out)
                    return;
                quadsLeft = int32_t(quads);
            }
            Tileset_WriteQuad(out, t, shown, word, float(c) * float(tw) + px, float(r) * float(th) + py, float(tw),
                float(th), depth);
            out += quadBytes;
            quadsLeft--;
        }
    }
    // Cells without a shown tile leave reserved quads unwritten, and these must be handed back or
    // stale vertices would be drawn. Ten cells in one batch with three empty return 18 vertices.
    if (quadsLeft > 0)
        Graphics_ReleaseVerts(quadsLeft * 6);
}

// Only the global mask applies, as there is no map to supply its own. The rectangle is not used,
// so the tile is drawn wherever it lies.
void Tileset_DrawTile(const VisibleRect&, int32_t tilesetIndex, uint32_t word, int32_t frame, float x, float y,
    float depth)
{
    CBackground* tileset = Background_Data(tilesetIndex);
    if (!tileset)
        return;
    TileTexCoords t = Tileset_GetTexCoords(tileset);
    if (t.page < 0)
        return;
    word &= g_TileGlobalMask;
    ShownTile shown;
    if (!Tileset_ShownTile(tileset, word, Tilemap_Frame(frame, tileset->framesPerTile), &shown))
        return;
    if (!t.simple) {
        Tilemap_DrawTrimmedCell(tileset, t, shown, word, x, y);
        return;
    }
    void* out = Graphics_AllocVerts(PR_TRIANGLELIST, Texture_GetGLTexture(t.page), VERTEX_LAYOUT_TEXTURED, 6);
    if (out)
        Tileset_WriteQuad(out, t, shown, word, x, y, float(tileset->tileWidth), float(tileset->tileHeight), depth);
}

bool Tilemap_CellAtPixel(const CLayerTilemapElement* map, float x, float y, int32_t* column, int32_t* row)
{
    const CBackground* tileset = Background_Data(map->tileset);
    if (!tileset || tileset->tileWidth <= 0 || tileset->tileHeight <= 0 || map->width <= 0 || map->height <= 0)
        return false;
    float ox = map->x + (map->layer ? map->layer->x : 0.0f);
    float oy = map->y + (map->layer ? map->layer->y : 0.0f);
    float dx = x - ox, dy = y - oy;
    float tw = float(tileset->tileWidth), th = float(tileset->tileHeight);
    // Written as negated comparisons so that NaN is refused too. The right and bottom edges lie
    // outside the map. With 16-pixel tiles dx 40 gives column 2; the clamps catch a quotient that
    // rounds up to the map's width or height.
    if (!(dx >= 0.0f) || !(dy >= 0.0f) || dx >= tw * float(map->width) || dy >= th * float(map->height))
        return false;
    *column = std::clamp(Float_ToInt32Clamped(std::floor(dx * (1.0f / tw))), 0, map->width - 1);
    *row = std::clamp(Float_ToInt32Clamped(std::floor(dy * (1.0f / th))), 0, map->height - 1);
    return true;
}

// Words the map already holds are not freed, so call it only on a map without any.
bool Tilemap_AllocWords(CLayerTilemapElement* map, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) {
        map->width = map->height = 0;
        map->tiles = nullptr;
        return true;
    }
    // Multiplied in 64 bits, since 70000 by 70000 would overflow 32 bits and could slip under the
    // limit.
    int64_t cells = int64_t(width) * height;
    if (cells > TILEMAP_MAX_CELLS)
        return false;
    map->tiles = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(cells) * 4, __FILE__, __LINE__, true));
    map->width = width;
    map->height = height;
    return true;
}

// The overlapping top-left part keeps its words, new cells start as 0 (empty), and cells outside
// the new size are lost.
bool Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height)
{
    if (width == map->width && height == map->height)
        return true;
    // Comes after the equality test, so a 0 by 0 map asked for the same size stays as it is, while
    // any real change gives at least one cell each way.
    width = std::max(width, 1);
    height = std::max(height, 1);
    int64_t cells = int64_t(width) * height;
    if (cells > TILEMAP_MAX_CELLS)
        return false;
    auto* words = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(cells) * 4, __FILE__, __LINE__, true));
    if (map->tiles) {
        // Changing 10 by 4 into 6 by 8 copies 4 rows of 6 words. The copy goes row by row because
        // the row length differs between the two blocks.
        int32_t rows = std::min(std::max(map->height, 0), height), columns = std::min(std::max(map->width, 0), width);
        for (int32_t r = 0; r < rows; r++)
            std::memcpy(words + int64_t(r) * width, map->tiles + int64_t(r) * map->width, size_t(columns) * 4);
        // Words that still lie inside the loaded game data are part of that block and were not
        // allocated singly, so they must not be freed.
        if (!GameData_Contains(map->tiles))
            MemoryManager::Free(map->tiles);
    }
    map->tiles = words;
    map->width = width;
    map->height = height;
    return true;
}
