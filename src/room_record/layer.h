// Layer and layer-element records: a layer is a depth-ordered, named list of elements of eight kinds.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

class CInstance;
class Layer_GCProxy;

enum LayerElementKind : uint32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_TILE_LIST = 3, // legacy tiles: reserved, never made
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLES = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
};

struct CLayer;

struct CLayerElementBase {
    uint32_t kind;
    int32_t id;
    bool built;
    // Lies in the image (never freed) or is owned by the element (freed with it).
    const char* name;
    CLayer* layer;
    CLayerElementBase* next;
    CLayerElementBase* previous;
};

struct CLayerBackground {
    bool visible;
    bool foreground;
    int32_t spriteIndex;
    bool htiled, vtiled;
    float xscale, yscale;
    bool stretch;
    int32_t blend;
    float alpha;
    float imageIndex;
    float imageSpeed;
    int32_t speedType;
};

struct CLayerBackgroundElement : CLayerElementBase {
    CLayerBackground* background;
};

struct CLayerInstanceElement : CLayerElementBase {
    int32_t instanceId;
    CInstance* instance;
};

struct CLayerSpriteElement : CLayerElementBase {
    int32_t spriteIndex;
    float framePosition;
    float direction;
    float imageIndex;
    float imageSpeed;
    int32_t speedType;
    float xscale, yscale;
    float angle;
    uint32_t blend;
    float alpha;
    float x, y;
};

struct CLayerTilemapElement : CLayerElementBase {
    int32_t tileset;
    float x, y;
    int32_t width, height;
    float frame;
    uint32_t* tiles; // width x height words; owned unless they lie in the image
    uint32_t mask;
};

constexpr uint32_t TILE_DEFAULT_MASK = 0x7FFFFFFF;
// The mask every tilemap's words pass through as well as its own; the pools' start resets it.
extern uint32_t g_TileGlobalMask;

struct CLayerParticleElement : CLayerElementBase {
    int32_t systemIndex;
};

struct CLayerTileElement : CLayerElementBase {
    bool visible;
    int32_t spriteIndex;
    float x, y;
    int32_t width, height;
    float xscale, yscale;
    float spare;
    uint32_t blend;
    float alpha;
    int32_t left, top;
};

struct CLayerSequenceElement : CLayerElementBase {
    int32_t sequenceIndex;
    int32_t instanceIndex;
    float speedScale;
    int32_t speedType;
    float xscale, yscale;
    float angle;
    uint32_t blend;
    float alpha;
    float x, y;
    float headPosition;
    uint32_t modifiedMask;
};

struct CLayer {
    int32_t id;
    int32_t depth;
    float x, y;
    float hspeed, vspeed;
    bool visible;
    bool beingRemoved;
    bool dynamic;
    // Lies in the image (never freed) or is owned by the layer.
    const char* name;
    RValue beginScript;
    RValue endScript;
    int32_t shader;
    CLayerElementBase* first;
    CLayerElementBase* last;
    int32_t count;
    CLayer* next;
    CLayer* previous;
    Layer_GCProxy* proxy;

    // Store the value in the layer's script (checked; stored even when the check's error is caught).
    static void SetScriptBegin(CLayer* layer, const RValue* value);
    static void SetScriptEnd(CLayer* layer, const RValue* value);
};

// The colour word of the game data: blend in the low 24 bits, alpha x 255 in the top 8.
inline float Layer_ColourAlpha(uint32_t colour)
{
    return static_cast<float>(colour >> 24) / 255.0f;
}
