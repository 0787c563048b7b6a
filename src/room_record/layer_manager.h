// The layer manager's record side: pooled layer and element records, their ids, the room's depth-ordered
// layer list, and the lookups of a layer and an element, which every floor that places things on layers
// asks. Placing instances on layers is instance/'s, the other operations are room/'s.
#pragma once
#include <cstdint>

#include "room_record/layer.h"
#include "room_record/room.h"

class CInstance;
class CRoom;
class IBuffer;

// Records of one kind: a free list refilled by `growCount` records (which then doubles) when empty.
struct LayerPool {
    void* free;        // linked through each free record's first word
    int32_t freeCount;
    int32_t growCount;
    int32_t allocated; // records made so far
};

enum LayerPoolIndex : int32_t {
    LAYER_POOL_LAYER = 0,
    LAYER_POOL_BACKGROUND,
    LAYER_POOL_INSTANCE,
    LAYER_POOL_SPRITE,
    LAYER_POOL_TILEMAP,
    LAYER_POOL_PARTICLES,
    LAYER_POOL_TILE,
    LAYER_POOL_SEQUENCE,
    LAYER_POOL_COUNT,
};

namespace CLayerManager {
// The room's layer of the id; null for none or no room.
CLayer* GetLayerFromID(CRoom* room, int32_t id);
// The first layer of the name in list order, ignoring case; unnamed layers never match.
CLayer* GetLayerFromName(CRoom* room, const char* name);
// The element of the id (the room's one-entry cache, then its element map, a hit becoming the cached
// element), and its layer when asked; null for none.
CLayerElementBase* GetElementFromID(CRoom* room, int32_t id, CLayer** layer = nullptr);
// The layer of the element held under the instance id; -1 for none.
int32_t GetLayerIdOfInstance(CRoom* room, int32_t instanceId);

// Sets the tile mask back to its default, and makes the pools on first use.
void InitPools();
// Returns every pooled record to the memory manager (process end).
void FreePools();
const LayerPool* Pool(int32_t index);

CLayer* NewLayer();
CLayerBackgroundElement* NewBackgroundElement();
CLayerInstanceElement* NewInstanceElement();
CLayerSpriteElement* NewSpriteElement();
CLayerTilemapElement* NewTilemapElement();
CLayerParticleElement* NewParticleSystemElement();
CLayerTileElement* NewTileElement();
CLayerSequenceElement* NewSequenceElement();
// Resets the record to its pooled values and puts it first on its free list.
void FreeLayer(CLayer* layer);
void FreeElement(CLayerElementBase* element);

CLayer* AddLayer(CRoom* room, int32_t depth, const char* name);
CLayer* AddDynamicLayer(CRoom* room, int32_t depth);
void SetHighestLayerId(int32_t id);
int32_t HighestLayerId();
// Links the layer in depth order (after the layers of its depth) and enters it in the layer map.
void InsertLayer(CRoom* room, CLayer* layer);

// The element's links only: off its layer's list, or onto its end, with the layer's count.
void UnlinkElement(CLayer* layer, CLayerElementBase* element);
void AppendElement(CLayer* layer, CLayerElementBase* element);
// Links the element after `after` (first when null), leaving the layer's count as it is.
void LinkElementAfter(CLayer* layer, CLayerElementBase* after, CLayerElementBase* element);

// The element id counter (next id handed out).
int32_t NextElementId();
// Hands out the next element id.
int32_t NewElementId();
} // namespace CLayerManager

// The layer ids counters back to the start, for tests that load one game after another.
void LayerManager_ResetLayerIds();

// Inline: the lookup by id is the hot path of every element builtin and of the sequence pass.
inline CLayerElementBase* CLayerManager::GetElementFromID(CRoom* room, int32_t id, CLayer** layer)
{
    if (!room)
        return nullptr;
    // The cached id sits in the room: a miss does not touch the cached element's memory.
    CLayerElementBase* element = room->m_elementCache;
    if (!element || room->m_elementCacheId != id) {
        auto* entry = room->m_elementMap.Find(id);
        element = entry ? entry->value : nullptr;
        if (element) {
            room->m_elementCache = element;
            room->m_elementCacheId = id;
        }
    }
    if (layer)
        *layer = element ? element->layer : nullptr;
    return element;
}
