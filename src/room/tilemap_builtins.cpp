// The tilemap and tile-word builtins.
#include <strings.h>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "room/tileset_builtins.h"
#include "instance/instance.h"
#include "room/background.h"
#include "room_record/layer.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "room/tilemap.h"
#include "room/tileset_name_builtin.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

namespace {

// The old value is released before the kind is overwritten; afterwards the record would no longer
// say what it held. This lets a builtin set its result several times, first a default and then the
// answer.
void SetReal(RValue& result, double value)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = value;
}

// Presets -1 and checks the count; false (after the error) on a mismatch.
bool Begin(RValue& result, int argc, int expected, const char* message)
{
    SetReal(result, -1.0);
    if (argc != expected) {
        RaiseErrorText(message);
        return false;
    }
    return true;
}

// The room the layer builtins work on: the target room when one is set, else the running room.
CRoom* TargetRoom()
{
    return CLayerManager::GetTargetRoom();
}

// A string argument is looked up as a name, anything else as a numeric ID. A null room gives a
// null layer, so callers can test the layer alone.
CLayer* FindLayer(CRoom* room, const RValue* args, int index)
{
    if (!room)
        return nullptr;
    if (RValue_Kind(&args[index]) == VALUE_STRING)
        return CLayerManager::GetLayerFromName(room, ZyGetString(args, index));
    return CLayerManager::GetLayerFromID(room, ZyGetInt32(args, index));
}

// Element IDs are looked up across all kinds of layer element, so the kind is tested before the
// cast. Callers get null both for an unknown ID and for an element that is not a tilemap, and
// cannot tell the two apart.
CLayerTilemapElement* FindMap(const RValue* args, int index)
{
    CRoom* room = TargetRoom();
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, ZyGetInt32(args, index));
    return element && element->kind == LAYER_ELEMENT_TILEMAP ? static_cast<CLayerTilemapElement*>(element) : nullptr;
}

// Used for words read from a map. 0x80000001 becomes 2147483649, so a stored word is never
// negative and cannot be confused with the -1 that means failure.
double Unsigned(uint32_t word)
{
    return double(word);
}

// Used by the tile_set builtins. 0x80000001 becomes -2147483647; words with the top bit clear give
// the same number as Unsigned.
double Signed(uint32_t word)
{
    return double(int32_t(word));
}

// Resizes, refusing sizes above the cell limit with the builtin's error.
void Resize(CLayerTilemapElement* map, int32_t width, int32_t height, const char* name)
{
    if (!Tilemap_Resize(map, width, height))
        RaiseError("%s() - tilemap too large", name);
}

// A layer's tilemap is recognised by name: the element must be called the same as its layer,
// ignoring case. The result is the element's ID, or -1 when nothing matches.
void F_LayerTilemapGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "layer_tilemap_get_id() - wrong number of arguments"))
        return;
    CRoom* room = TargetRoom();
    if (!room)
        return;
    CLayer* layer = FindLayer(room, args, 0);
    if (!layer) {
        g_pLogConsole->Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    if (!layer->name)
        return;
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        // The first element with the layer's name ends the search. If it is not a tilemap the
        // result stays -1, even if a tilemap of that name follows.
        if (e->name && strcasecmp(e->name, layer->name) == 0) {
            if (e->kind == LAYER_ELEMENT_TILEMAP)
                SetReal(result, e->id);
            return;
        }
    }
}

// Answers 1 or 0 once the argument count is right; -1 remains only after a wrong count.
void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "layer_tilemap_exists() - wrong number of arguments"))
        return;
    SetReal(result, 0.0);
    CRoom* room = TargetRoom();
    if (!room)
        return;
    CLayer* layer = FindLayer(room, args, 0);
    if (!layer) {
        g_pLogConsole->Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    int32_t id = ZyGetInt32(args, 1);
    // Only this layer's elements are searched, so the ID of a tilemap on another layer gives 0.
    for (CLayerElementBase* e = layer->first; e; e = e->next)
        if (e->id == id) {
            SetReal(result, e->kind == LAYER_ELEMENT_TILEMAP ? 1.0 : 0.0);
            return;
        }
}

// The map is given its position, tileset and words before it joins the layer, so the layer never
// holds a half-filled element. The result is what AddElement returns.
void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 6, "layer_tilemap_create() - wrong number of arguments"))
        return;
    CRoom* room = TargetRoom();
    // A missing room also ends here, because FindLayer answers null for it.
    CLayer* layer = FindLayer(room, args, 0);
    if (!layer) {
        RaiseErrorText("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    int32_t width = ZyGetInt32(args, 4), height = ZyGetInt32(args, 5);
    // Tested before the element is made, so the allocation below cannot be refused and its result
    // needs no check. 4096 by 4096 is exactly the limit and passes; 4097 by 4096 does not. A size
    // of 0 or less also passes and gives a 0 by 0 map without words.
    if (width > 0 && height > 0 && int64_t(width) * height > TILEMAP_MAX_CELLS) {
        RaiseErrorText("layer_tilemap_create() - tilemap too large");
        return;
    }
    CLayerTilemapElement* map = CLayerManager::NewTilemapElement();
    map->x = ZyGetFloat(args, 1);
    map->y = ZyGetFloat(args, 2);
    map->tileset = ZyGetInt32(args, 3);
    Tilemap_AllocWords(map, width, height);
    SetReal(result, CLayerManager::AddElement(room, layer, map, room == g_RunRoom));
}

// The result stays -1 whether or not an element was removed.
void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "layer_tilemap_destroy() - wrong number of arguments"))
        return;
    if (CRoom* room = TargetRoom())
        CLayerManager::RemoveElement(room, ZyGetInt32(args, 0), true, false);
}

// The index is stored without a lookup. Each use resolves it anew through Background_Data, so a
// map with an index that finds no tileset is simply not drawn. The result stays -1.
void F_TilemapTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "tilemap_tileset() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        map->tileset = ZyGetInt32(args, 1);
}

// This is the map's own offset; when the map is drawn with its layer, or a cell is sought under a
// room point, the layer's position is added to it.
void F_TilemapX(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "tilemap_x() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        map->x = ZyGetFloat(args, 1);
}

void F_TilemapY(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "tilemap_y() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        map->y = ZyGetFloat(args, 1);
}

// The masked index fits the tileset.
bool IndexFits(const CBackground* tileset, const CLayerTilemapElement* map, uint32_t word)
{
    // The masks are applied first because drawing applies them too. With 256 tiles, index 300 does
    // not fit under full masks, but with bit 0x100 masked out it becomes 44 and does. Mirror, flip
    // and rotate bits play no part.
    return int64_t(g_TileGlobalMask & map->mask & word & TILE_INDEX_MASK) < tileset->tileCount;
}

// The result is 1 when the word was stored and 0 for every refusal after the argument count; a
// cell outside the map is refused without a message.
void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 4, "tilemap_set() - wrong number of arguments\n"))
        return;
    SetReal(result, 0.0);
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map) {
        g_pLogConsole->Output("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    // A map made or loaded without words has no cells to write; here that is logged, not raised as
    // an error.
    if (!map->tiles) {
        g_pLogConsole->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    uint32_t word = uint32_t(ZyGetInt32(args, 1));
    int32_t x = ZyGetInt32(args, 2), y = ZyGetInt32(args, 3);
    if (x < 0 || x >= map->width || y < 0 || y >= map->height)
        return;
    const CBackground* tileset = Background_Data(map->tileset);
    // The index is checked only when the tileset is found; without one the word is stored as it
    // is.
    if (tileset && !IndexFits(tileset, map, word)) {
        g_pLogConsole->Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    // Words lie row by row, so cell (3, 2) of a map 10 wide is word 23. The word is stored
    // unmasked: masks act on drawing, and changing a mask later brings hidden bits back.
    map->tiles[int64_t(y) * map->width + x] = word;
    SetReal(result, 1.0);
}

// Shared by the builtins that find a cell under a room point: the map with words, layer and tileset, or
// null after the message.
CLayerTilemapElement* PixelMap(const RValue* args, const char* name)
{
    // The layer is required because the cell search works in room coordinates, which include the
    // layer's position. A missing map is only logged, whereas missing words or a missing tileset
    // raise an error.
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map || !map->layer) {
        g_pLogConsole->Output("%s() - couldn't find specified tilemap\n", name);
        return nullptr;
    }
    if (!map->tiles) {
        RaiseError("%s() - tilemap element corrupted", name);
        return nullptr;
    }
    if (!Background_Data(map->tileset)) {
        RaiseError("%s() - could not find tileset for this map", name);
        return nullptr;
    }
    return map;
}

// Makes the same checks as PixelMap, but with its own messages, and keeps the tileset for the
// index check. The result is 1 when a word was stored, else 0.
void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 4, "tilemap_set_at_pixel() - wrong number of arguments"))
        return;
    SetReal(result, 0.0);
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map || !map->layer) {
        g_pLogConsole->Output("tilemap_set_at_pixel() - couldn't find specified tilemap\n");
        return;
    }
    if (!map->tiles) {
        RaiseErrorText("tilemap_set_at_pixel() - tilemap element corrupted\n");
        return;
    }
    const CBackground* tileset = Background_Data(map->tileset);
    if (!tileset) {
        RaiseErrorText("tilemap_set_at_pixel() - could not find tileset for this map\n");
        return;
    }
    uint32_t word = uint32_t(ZyGetInt32(args, 1));
    int32_t column, row;
    // A point outside the map leaves 0 without a message. This comes before the index check, so a
    // bad index is logged only for points that hit a cell.
    if (!Tilemap_CellAtPixel(map, ZyGetFloat(args, 2), ZyGetFloat(args, 3), &column, &row))
        return;
    if (!IndexFits(tileset, map, word)) {
        g_pLogConsole->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    // The cell search has already limited column and row to the map, so no further range test is
    // needed.
    map->tiles[int64_t(row) * map->width + column] = word;
    SetReal(result, 1.0);
}

void F_TilemapGetTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_get_tileset() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        SetReal(result, map->tileset);
}

// Shared by the width and height getters. The size is in pixels and belongs to the tileset, not
// the map, so it changes when the map is given another tileset.
void TileSize(RValue& result, int argc, RValue* args, bool height)
{
    const char* name = height ? "tilemap_get_tile_height" : "tilemap_get_tile_width";
    SetReal(result, -1.0);
    if (argc != 1) {
        RaiseError("%s() - wrong number of arguments", name);
        return;
    }
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map)
        return;
    // An unknown map leaves -1 silently, but a map whose tileset cannot be found raises an error.
    const CBackground* tileset = Background_Data(map->tileset);
    if (!tileset) {
        RaiseError("%s() - could not find tileset for this map", name);
        return;
    }
    SetReal(result, height ? tileset->tileHeight : tileset->tileWidth);
}

void F_TilemapGetTileWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    TileSize(result, argc, args, false);
}

void F_TilemapGetTileHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    TileSize(result, argc, args, true);
}

// The width is a number of cells; multiply by the tile width for pixels.
void F_TilemapGetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_get_width() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        SetReal(result, map->width);
}

void F_TilemapGetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_get_height() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        SetReal(result, map->height);
}

// The height is passed on unchanged and the words that still fit are kept. A width below 1 becomes
// 1, and on a 0 by 0 map the height becomes 1 as well. The result stays -1 even on success.
void F_TilemapSetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "tilemap_set_width() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        Resize(map, ZyGetInt32(args, 1), map->height, "tilemap_set_width");
}

// Works as tilemap_set_width does, with the width kept: shrinking drops the lower rows, growing
// adds empty ones.
void F_TilemapSetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "tilemap_set_height() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        Resize(map, map->width, ZyGetInt32(args, 1), "tilemap_set_height");
}

// Returns the map's own offset without the layer's position, so it matches what tilemap_x set.
void F_TilemapGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_get_x() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        SetReal(result, map->x);
}

void F_TilemapGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_get_y() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        SetReal(result, map->y);
}

// Gives the stored word without applying any mask. A cell outside the map leaves -1, which no
// stored word can equal, because words are returned unsigned.
void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 3, "tilemap_get() - wrong number of arguments"))
        return;
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map) {
        g_pLogConsole->Output("tilemap_get() - couldn't find specified tilemap\n");
        return;
    }
    if (!map->tiles) {
        RaiseErrorText("tilemap_get() - tilemap element corrupted");
        return;
    }
    int32_t x = ZyGetInt32(args, 1), y = ZyGetInt32(args, 2);
    if (x >= 0 && x < map->width && y >= 0 && y < map->height)
        SetReal(result, Unsigned(map->tiles[int64_t(y) * map->width + x]));
}

// The three at-pixel getters: the word, the column or the row under the point.
enum PixelAnswer { PIXEL_WORD, PIXEL_COLUMN, PIXEL_ROW };

// Builds its messages from the builtin's name, which is why it counts the arguments itself instead
// of calling Begin with a fixed text.
void AtPixel(RValue& result, int argc, RValue* args, const char* name, PixelAnswer answer)
{
    SetReal(result, -1.0);
    if (argc != 3) {
        RaiseError("%s() - wrong number of arguments", name);
        return;
    }
    CLayerTilemapElement* map = PixelMap(args, name);
    int32_t column, row;
    // The order matters: the map is tested before the cell search uses it, and column and row hold
    // values only once that search succeeds. A point outside the map leaves -1.
    if (!map || !Tilemap_CellAtPixel(map, ZyGetFloat(args, 1), ZyGetFloat(args, 2), &column, &row))
        return;
    if (answer == PIXEL_WORD)
        SetReal(result, Unsigned(map->tiles[int64_t(row) * map->width + column]));
    else
        SetReal(result, answer == PIXEL_COLUMN ? column : row);
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    AtPixel(result, argc, args, "tilemap_get_at_pixel", PIXEL_WORD);
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    AtPixel(result, argc, args, "tilemap_get_cell_x_at_pixel", PIXEL_COLUMN);
}

void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    AtPixel(result, argc, args, "tilemap_get_cell_y_at_pixel", PIXEL_ROW);
}

// Fills every cell with one word, 0 making the map empty. The index is not compared with the
// tileset's count; cells with an index past it are skipped when drawn.
void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "tilemap_clear() - wrong number of arguments"))
        return;
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map || !map->layer)
        return;
    if (!map->tiles) {
        RaiseErrorText("tilemap_clear() - tilemap element corrupted");
        return;
    }
    uint32_t word = uint32_t(ZyGetInt32(args, 1));
    // Counted in 64 bits, like the cell limit. The words must exist before this loop, hence the
    // test above.
    int64_t cells = int64_t(map->width) * map->height;
    for (int64_t i = 0; i < cells; i++)
        map->tiles[i] = word;
}

// Drawing builtins called without an instance use depth 0.
float CallerDepth(CInstance* self)
{
    return self ? self->i_depth : 0.0f;
}

// The null layer makes Tilemap_Draw use the position given in the call and the caller's depth, in
// place of the map's own offset and the graphics depth. The map's tileset, mask and frame still
// apply.
void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 3, "draw_tilemap() - wrong number of arguments"))
        return;
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map) {
        g_pLogConsole->Output("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    if (!map->tiles) {
        RaiseErrorText("draw_tilemap() - tilemap element corrupted");
        return;
    }
    Tilemap_Draw(Room_CurrentVisibleRect(), nullptr, map, ZyGetFloat(args, 1), ZyGetFloat(args, 2), CallerDepth(self));
}

// Draws one tile straight from a tileset, so no map and no map mask are involved. The word carries
// the mirror, flip and rotate bits along with the index.
void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 5, "draw_tile() - wrong number of arguments"))
        return;
    int32_t index = ZyGetInt32(args, 0);
    const CBackground* tileset = Background_Data(index);
    if (!tileset) {
        g_pLogConsole->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    uint32_t word = uint32_t(ZyGetInt32(args, 1));
    // The index is compared before the global mask is applied; Tileset_DrawTile applies it
    // afterwards. Index 0 passes this test but draws nothing, as it is the empty tile.
    if (int64_t(word & TILE_INDEX_MASK) >= tileset->tileCount) {
        g_pLogConsole->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    Tileset_DrawTile(Room_CurrentVisibleRect(), index, word, ZyGetInt32(args, 2), ZyGetFloat(args, 3),
        ZyGetFloat(args, 4), CallerDepth(self));
}

// The mask is shared by all maps and by draw_tile, and also enters the index check when tiles are
// set. Stored words do not change, so restoring the mask restores the picture.
void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_set_global_mask() - wrong number of arguments"))
        return;
    g_TileGlobalMask = ZyGetUint32(args, 0);
}

// Takes no arguments and does not check their count.
void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetReal(result, Unsigned(g_TileGlobalMask));
}

// The map's mask is combined with the global one by AND, so it can hide further bits but not bring
// back those the global mask removes.
void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, "tilemap_set_mask() - wrong number of arguments"))
        return;
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map) {
        g_pLogConsole->Output("tilemap_set_mask() - couldn't find specified tilemap\n");
        return;
    }
    map->mask = ZyGetUint32(args, 1);
}

// Returned unsigned, so a mask with all bits set reads as 4294967295; -1 means the map was not
// found.
void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_get_mask() - wrong number of arguments"))
        return;
    if (CLayerTilemapElement* map = FindMap(args, 0))
        SetReal(result, Unsigned(map->mask));
}

// Gives the frame as stored; the cut to a whole number and the wrap to the tile's frame count
// happen only while drawing.
void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, "tilemap_get_frame() - wrong number of arguments"))
        return;
    CLayerTilemapElement* map = FindMap(args, 0);
    if (!map) {
        g_pLogConsole->Output("tilemap_get_frame() - couldn't find specified tilemap\n");
        return;
    }
    SetReal(result, map->frame);
}

// The conversion keeps the bit pattern, so negative numbers made by Signed come back as the same
// word: -2147483647 is 0x80000001 again.
uint32_t Word(const RValue* args, int index)
{
    return uint32_t(ZyGetInt32(args, index));
}

// Clears the 19 index bits and keeps the rest: 0x10000005 becomes 0x10000000, an empty tile that
// still has its mirror bit. Like the other tile_set builtins it only computes a word; no map
// changes until the word is stored with tilemap_set.
void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Begin(result, argc, 1, "tile_set_empty() - wrong number of arguments"))
        SetReal(result, Signed(Word(args, 0) & TILE_KEPT_BITS));
}

// Replaces the index and keeps the upper bits: 0x20000007 with index 3 gives 0x20000003. The
// second argument is joined in whole, so it should lie within 0 to 0x7FFFF; larger or negative
// values would also set upper bits.
void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Begin(result, argc, 2, "tile_set_index() - wrong number of arguments"))
        SetReal(result, Signed((Word(args, 0) & TILE_KEPT_BITS) | Word(args, 1)));
}

// Sets or clears one bit and leaves the others alone. Values above 0.5 count as true, so exactly
// 0.5 clears the bit. Setting TILE_FLIP in word 5 gives 0x20000005.
void SetBit(RValue& result, int argc, RValue* args, uint32_t bit, const char* message)
{
    if (!Begin(result, argc, 2, message))
        return;
    uint32_t word = Word(args, 0);
    word = ZyGetFloat(args, 1) > 0.5f ? word | bit : word & ~bit;
    SetReal(result, Signed(word));
}

void F_TileSetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetBit(result, argc, args, TILE_FLIP, "tile_set_flip() - wrong number of arguments");
}

void F_TileSetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetBit(result, argc, args, TILE_MIRROR, "tile_set_mirror() - wrong number of arguments");
}

void F_TileSetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetBit(result, argc, args, TILE_ROTATE, "tile_set_rotate() - wrong number of arguments");
}

// With `index` true the masked bits are the number itself, which works because the index occupies
// the lowest bits. Otherwise the answer is 1 or 0, so a mirror bit reads as 1 and not as
// 0x10000000.
void GetBits(RValue& result, int argc, RValue* args, uint32_t mask, bool index, const char* message)
{
    if (!Begin(result, argc, 1, message))
        return;
    uint32_t bits = Word(args, 0) & mask;
    SetReal(result, index ? double(bits) : bits != 0 ? 1.0 : 0.0);
}

// Only the index bits decide: a word with flip or mirror set but index 0 is still empty, just as
// drawing treats it.
void F_TileGetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Begin(result, argc, 1, "tilemap_tile_get_empty() - wrong number of arguments"))
        SetReal(result, (Word(args, 0) & TILE_INDEX_MASK) == 0 ? 1.0 : 0.0);
}

void F_TileGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetBits(result, argc, args, TILE_INDEX_MASK, true, "tilemap_tile_get_index() - wrong number of arguments");
}

void F_TileGetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetBits(result, argc, args, TILE_FLIP, false, "tilemap_tile_get_flip() - wrong number of arguments");
}

void F_TileGetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetBits(result, argc, args, TILE_MIRROR, false, "tilemap_tile_get_mirror() - wrong number of arguments");
}

void F_TileGetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetBits(result, argc, args, TILE_ROTATE, false, "tilemap_tile_get_rotate() - wrong number of arguments");
}

// One script builtin: the name scripts call, the function behind it and its number of arguments.
struct TilemapBuiltinRow {
    const char* name;
    BuiltinFunction function;
    // For the functions in this namespace that check their arguments, this must equal the count
    // they pass to Begin or compare with argc; change both together.
    int count;
};

// Rows are registered from top to bottom, so their order is the registration order; add new rows
// with that in mind. The three tileset rows use functions declared in the included tileset
// headers.
const TilemapBuiltinRow TILEMAP_BUILTINS[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tileset_get_texture", F_TilesetGetTexture, 1},
    {"tileset_get_uvs", F_TilesetGetUVs, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 2},
    {"tilemap_set_height", F_TilemapSetHeight, 2},
    {"tilemap_get_x", F_TilemapGetX, 1},
    {"tilemap_get_y", F_TilemapGetY, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_clear", F_TilemapClear, 2},
    {"draw_tilemap", F_DrawTilemap, 3},
    {"draw_tile", F_DrawTile, 5},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1},
    {"tile_get_index", F_TileGetIndex, 1},
    {"tile_get_flip", F_TileGetFlip, 1},
    {"tile_get_mirror", F_TileGetMirror, 1},
    {"tile_get_rotate", F_TileGetRotate, 1},
};

} // namespace

// Adds each table row to the script function table. A builtin written above stays unknown to
// scripts until it has a row there.
void Tilemap_RegisterFunctions()
{
    for (const TilemapBuiltinRow& row : TILEMAP_BUILTINS)
        Code_Function_Add(row.name, row.function, row.count, true);
}
