// Tilemaps: tile words, tileset texture coordinates, drawing a map or one tile, masks, cells under a room
// point and resizing.
#pragma once
#include <cstdint>

#include "room/visible_rect.h"
#include "room_record/layer.h"

struct CBackground;
struct CLayer;
struct CLayerTilemapElement;
struct TexturePage;

constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;
constexpr uint32_t TILE_KEPT_BITS = 0xFFF80000;
// Cells a map may have; larger sizes are refused by the builtins that make or resize maps.
constexpr int64_t TILEMAP_MAX_CELLS = int64_t(1) << 24;

struct TileTexCoords {
    int32_t page;     // texture page, -1 none
    float uBase, vBase;
    float tileU, tileV;
    float uStep, vStep;
    float xRatio, yRatio;
    bool simple;
};

// Which image to show for a tile word: its column and row in the tileset, per the tile table.
struct ShownTile {
    uint32_t column, row;
};

TileTexCoords Tileset_GetTexCoords(const CBackground* tileset);
// The tileset can be cut into tiles: sizes, columns and frames per tile above 0, and a tile table.
bool Tileset_Usable(const CBackground* tileset);
// The tile shown for the masked word at the frame; false for an empty tile, one past the table, or a 0 entry.
bool Tileset_ShownTile(const CBackground* tileset, uint32_t word, int32_t frame, ShownTile* out);
// The six vertices of one cell quad (24-byte layout) with mirror, flip and rotate applied.
void Tileset_WriteQuad(void* vertices, const TileTexCoords& t, ShownTile shown, uint32_t word, float x0, float y0,
    float tileWidth, float tileHeight, float depth);
// The visible columns [first, end) and rows [first, end) of a map at (ix, iy) for the rectangle.
void Tilemap_CellRange(const VisibleRect& rect, int32_t ix, int32_t iy, int32_t tileWidth, int32_t tileHeight,
    int32_t width, int32_t height, int32_t out[4]);
void Tilemap_Draw(const VisibleRect& rect, CLayer* layer, CLayerTilemapElement* map, float x, float y, float depth);
void Tileset_DrawTile(const VisibleRect& rect, int32_t tileset, uint32_t word, int32_t frame, float x, float y,
    float depth);
// The cell under a room point (column, row); false outside the map or without a usable tileset.
bool Tilemap_CellAtPixel(const CLayerTilemapElement* map, float x, float y, int32_t* column, int32_t* row);
// False, changing nothing, for a size of more than TILEMAP_MAX_CELLS.
bool Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height);
// Tile words for a new map: width × height zeroed words; sizes ≤ 0 give a 0 × 0 map without words.
bool Tilemap_AllocWords(CLayerTilemapElement* map, int32_t width, int32_t height);

// The tilemap group of the layer builtins, in registration order.
void Tilemap_RegisterFunctions();
