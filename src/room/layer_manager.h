// Room layers: each layer an id, a depth and whether it was made for a depth; instances placed on them.
#pragma once
#include <cstdint>

class CInstance;
class CRoom;

struct CLayer {
    int32_t id;
    int32_t depth;
    bool dynamic; // made automatically for a depth
};

class CLayerManager {
public:
    // Appends a layer to the room; returns it (valid until the next layer is added).
    static CLayer* AddLayer(CRoom* room, int32_t id, int32_t depth, bool dynamic);
    // The room's layer of that id, or null (also for a null room).
    static CLayer* GetLayerFromID(CRoom* room, int32_t id);
    // Places an instance that is on no layer: layer id, flag 0x400 and the layer's depth.
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
    // Takes the instance off its layer and clears its layer id.
    static void RemoveInstance(CRoom* room, CInstance* instance);
};
