// The layer manager's face: pooled layer and element records, their ids, the room's depth-ordered layer
// list and its three maps. The lookups of a layer and an element are defined here, on the record floor,
// since every floor that places things on layers asks them; the other operations are defined in room/.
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

class CLayerManager {
public:
    // The room's layer of the id; null for none or no room.
    static CLayer* GetLayerFromID(CRoom* room, int32_t id);
    // The first layer of the name in list order, ignoring case; unnamed layers never match.
    static CLayer* GetLayerFromName(CRoom* room, const char* name);
    // The element of the id (the room's one-entry cache, then its element map, a hit becoming the cached
    // element), and its layer when asked; null for none.
    static CLayerElementBase* GetElementFromID(CRoom* room, int32_t id, CLayer** layer = nullptr);

    static void InitPools();
    // Returns every pooled record to the memory manager (process end).
    static void FreePools();
    static const LayerPool* Pool(int32_t index);

    static CLayer* NewLayer();
    static CLayerBackgroundElement* NewBackgroundElement();
    static CLayerInstanceElement* NewInstanceElement();
    static CLayerSpriteElement* NewSpriteElement();
    static CLayerTilemapElement* NewTilemapElement();
    static CLayerParticleElement* NewParticleSystemElement();
    static CLayerTileElement* NewTileElement();
    static CLayerSequenceElement* NewSequenceElement();
    // Resets the record to its pooled values and puts it first on its free list.
    static void FreeLayer(CLayer* layer);
    static void FreeElement(CLayerElementBase* element);

    static CLayer* AddLayer(CRoom* room, int32_t depth, const char* name);
    static CLayer* AddDynamicLayer(CRoom* room, int32_t depth);
    static void RemoveLayer(CRoom* room, int32_t layerId);
    static void SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
    static void SetHighestLayerId(int32_t id);
    static int32_t HighestLayerId();
    // The room of the layer builtins' target room index when it names one, else the running room.
    static CRoom* GetTargetRoom();
    // Links the layer in depth order (after the layers of its depth) and enters it in the layer map.
    static void InsertLayer(CRoom* room, CLayer* layer);

    static void InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
    // The element's links only: off its layer's list, or onto its end, with the layer's count.
    static void UnlinkElement(CLayer* layer, CLayerElementBase* element);
    static void AppendElement(CLayer* layer, CLayerElementBase* element);
    // The element's new id, or -1 (absent argument, or a layer being removed).
    static int32_t AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool build);
    static int32_t AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool build,
                                     bool dynamicOnly);
    static void RemoveElement(CRoom* room, int32_t id, bool removeEmptyDynamicLayer, bool destroyInstance);
    static void RemoveElementFromLayer(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                       bool destroyInstance);
    static void MoveElementToLayer(CRoom* room, CLayerElementBase* element, CLayer* layer);
    static void BuildElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
    // The element's sequence instance, made and started (its Create event); unbuilt when none can be made.
    static void BuildSequenceElement(CRoom* room, CLayerSequenceElement* element);
    static void CleanElement(CRoom* room, CLayerElementBase* element);
    static void CleanRoomLayers(CRoom* room);
    static void CleanRoom(CRoom* room);

    // An instance on no layer goes to the layer it names, else to a dynamic layer of its depth (made
    // when none); nothing while layers are off.
    static void AddInstance(CRoom* room, CInstance* instance);
    // Places an instance that is on no layer: an instance element (the one the room's data made for its
    // id, else a new one), its layer id, flag and the layer's depth.
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
    // Takes the instance off its layer (its element goes back to the pool) and clears its layer id.
    static void RemoveInstance(CRoom* room, CInstance* instance);
    // As RemoveInstance for a given layer; an emptied dynamic layer goes.
    static void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
    // The instance element stored for the id, off the layer; no instance is touched.
    static void RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int32_t instanceId);
    // The instance's element goes last in its layer when deactivated, first otherwise.
    static void UpdateInstanceActivation(CRoom* room, CInstance* instance);
    // After a depth change: a lone instance carries its dynamic layer along a small change, otherwise it
    // moves to a dynamic layer of its new depth.
    static void UpdateInstanceDepth(CRoom* room, CInstance* instance);
    // Binds an instance element to the live instance of its id (taking the instance off any other
    // element); stays unbuilt while no such instance lives.
    static void BuildInstanceElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
    // Room start: builds every element, puts the room's instances that have no element on layers, and
    // moves deactivated instances' elements last.
    static void BuildRoom(CRoom* room);
    // The layer of the element held under the instance id; -1 for none.
    static int32_t GetLayerIdOfInstance(CRoom* room, int32_t instanceId);

    // Reads the layer list at file offset `list` into the room definition; false after the reader's report.
    static bool LoadLayers(CRoom* room, struct GameReader* reader, int64_t list);
    static void CopyRoomLayers(CRoom* running, CRoom* definition);
    // One saved layer record; false (the room keeps what was read so far) at the first bad value.
    static bool DeserialiseLayer(CRoom* room, IBuffer* buffer);

    // The element id counter (next id handed out).
    static int32_t NextElementId();

    // Made on demand, used as self and other when layer scripts given by index run.
    static CInstance* LayerScriptInstance();
    static void EnsureLayerScriptInstance();
    static void DropLayerScriptInstance();
};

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
