// Tile element builtins: single rectangles cut from sprites on asset layers.
#include <cmath>
#include <cstdint>

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/support.h"
#include "room/layer_builtin_support.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// Script functions for tile elements, each a rectangle of a sprite given by left, top, width and
// height and placed on a layer. Single fields go through the shared LayerBuiltin_Set and
// LayerBuiltin_Get templates, with readers defined here for the blend colour and visibility.
// Functions that handle the whole rectangle, create a tile or test for one are written out, and
// preset their result before checking the argument count.
static void F_TileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, 0.0);
    if (argc != 1 && argc != 2)
        return RaiseErrorText("layer_tile_exists() - takes one or two parameters");
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room)
        return;
    // With one argument the whole room is searched and an element of any kind counts. The form
    // with two arguments looks at one layer and also requires a tile.
    if (argc == 1) {
        if (CLayerManager::GetElementFromID(room, ZyGetInt32(args, 0)))
            result.real = 1.0;
        return;
    }
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    if (!layer)
        return;
    const CLayerElementBase* element = LayerBuiltin_FirstWithId(layer, ZyGetInt32(args, 1));
    if (element && element->kind == LAYER_ELEMENT_TILE)
        result.real = 1.0;
}

static void F_TileCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 8)
        return RaiseErrorText("layer_tile_create() - wrong number of arguments");
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerBuiltin_Layer(room, &args[0]);
    if (!layer) {
        // A missing layer is only logged and leaves -1 as the result, whereas a wrong argument
        // count is raised as an error.
        g_pLogConsole->Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerTileElement* element = CLayerManager::NewTileElement();
    // Script order is layer, x, y, sprite, then the rectangle, so the sprite is argument 3
    // although it is stored first.
    element->spriteIndex = ZyGetInt32(args, 3);
    element->x = ZyGetFloat(args, 1);
    element->y = ZyGetFloat(args, 2);
    element->left = ZyGetInt32(args, 4);
    element->top = ZyGetInt32(args, 5);
    element->width = ZyGetInt32(args, 6);
    element->height = ZyGetInt32(args, 7);
    element->visible = true;
    int32_t id = LayerBuiltin_AddElement(room, layer, element);
    if (id >= 0)
        result.real = id;
}

// The low 32 bits of the colour truncated to a 64-bit integer; values beyond it saturate, and NaN and
// infinities store 0.
static uint32_t Tile_ReadBlend(const RValue* args, int index)
{
    // The value passes through a float before it is widened, so whole numbers above 16777216 may
    // already be rounded: 16777217 arrives as 16777216.
    double colour = ZyGetFloat(args, index);
    if (!std::isfinite(colour))
        return 0;
    // As a double this literal is 2 to the power 63, the first value too large for int64_t. The
    // largest int64_t has all its low 32 bits set, hence the result.
    if (colour >= 9223372036854775807.0)
        return 0xFFFFFFFFu;
    // The smallest int64_t has zeros in its low 32 bits, so saturating there gives 0.
    if (colour <= -9223372036854775808.0)
        return 0;
    // Going through the signed type keeps negative colours defined, which a direct conversion to
    // unsigned would not: -1.9 truncates to -1 and stores 0xFFFFFFFF, while 4294967296 stores 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(colour)));
}

// Anything but 0 shows the tile, NaN included.
static bool Tile_ReadVisible(const RValue* args, int index)
{
    // Fractions are not truncated first, so 0.3 shows the tile. Negative zero equals 0 and hides
    // it.
    return ZyGetFloat(args, index) != 0.0f;
}

// Replaces the whole rectangle at once, and the result is -1 whether or not a tile was found.
static void F_TileRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 5)
        return RaiseErrorText("layer_tile_region() - wrong number of arguments");
    auto* element = LayerBuiltin_ElementOf<CLayerTileElement>(args, LAYER_ELEMENT_TILE);
    if (!element)
        return;
    element->left = ZyGetInt32(args, 1);
    element->top = ZyGetInt32(args, 2);
    element->width = ZyGetInt32(args, 3);
    element->height = ZyGetInt32(args, 4);
}

static void F_TileGetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerBuiltin_Real(result, -1.0);
    if (argc != 1)
        return RaiseErrorText("layer_tile_get_region() - wrong number of arguments");
    auto* element = LayerBuiltin_ElementOf<CLayerTileElement>(args, LAYER_ELEMENT_TILE);
    if (!element)
        return;
    // The preset is released before the array takes its place. When no tile is found the result is
    // the number -1, not an array.
    RValue_Release(&result);
    // The order matches the arguments of layer_tile_region, so the entries can be passed back to
    // it; the count 4 must agree with the values listed.
    ZyCreateArray(&result, 4, double(element->left), double(element->top), double(element->width),
                  double(element->height));
}

using T = CLayerTileElement;
constexpr uint32_t TILE = LAYER_ELEMENT_TILE;
// Passed to each shared setter and getter below to choose the form of their argument count
// message.
constexpr LayerCountMessage QUOTED = LAYER_COUNT_QUOTED;

template <float T::*Member>
static constexpr auto SetTileFloat = LayerBuiltin_Set<T, TILE, float, Member, LayerBuiltin_Float, QUOTED>;
// The field type is a parameter here because the tile getters cover floats, integers and a bool.
template <typename Field, Field T::*Member, int Missing>
static constexpr auto Get = LayerBuiltin_Get<T, TILE, Field, Member, Missing, QUOTED>;

void LayerTile_RegisterFunctions()
{
    // Registered with 2, though the function itself also accepts a single argument.
    Code_Function_Add("layer_tile_exists", F_TileExists, 2, false);
    Code_Function_Add("layer_tile_create", F_TileCreate, 8, false);
    Code_Function_Add("layer_tile_destroy", LayerBuiltin_Destroy, 1, false);
    Code_Function_Add("layer_tile_change",
                      LayerBuiltin_Set<T, TILE, int32_t, &T::spriteIndex, LayerBuiltin_Int, QUOTED>, 2, false);
    Code_Function_Add("layer_tile_xscale", SetTileFloat<&T::xscale>, 2, false);
    Code_Function_Add("layer_tile_yscale", SetTileFloat<&T::yscale>, 2, false);
    Code_Function_Add("layer_tile_blend", LayerBuiltin_Set<T, TILE, uint32_t, &T::blend, Tile_ReadBlend, QUOTED>, 2,
                      false);
    Code_Function_Add("layer_tile_alpha", SetTileFloat<&T::alpha>, 2, false);
    Code_Function_Add("layer_tile_x", SetTileFloat<&T::x>, 2, false);
    Code_Function_Add("layer_tile_y", SetTileFloat<&T::y>, 2, false);
    Code_Function_Add("layer_tile_region", F_TileRegion, 5, false);
    Code_Function_Add("layer_tile_visible", LayerBuiltin_Set<T, TILE, bool, &T::visible, Tile_ReadVisible, QUOTED>, 2,
                      false);
    Code_Function_Add("layer_tile_get_sprite", Get<int32_t, &T::spriteIndex, -1>, 1, false);
    Code_Function_Add("layer_tile_get_xscale", Get<float, &T::xscale, 1>, 1, false);
    Code_Function_Add("layer_tile_get_yscale", Get<float, &T::yscale, 1>, 1, false);
    Code_Function_Add("layer_tile_get_blend", Get<uint32_t, &T::blend, 0>, 1, false);
    Code_Function_Add("layer_tile_get_alpha", Get<float, &T::alpha, 0>, 1, false);
    Code_Function_Add("layer_tile_get_x", Get<float, &T::x, 0>, 1, false);
    Code_Function_Add("layer_tile_get_y", Get<float, &T::y, 0>, 1, false);
    Code_Function_Add("layer_tile_get_region", F_TileGetRegion, 1, false);
    // A missing tile reads as 0, the same answer as a hidden one.
    Code_Function_Add("layer_tile_get_visible", Get<bool, &T::visible, 0>, 1, false);
}
