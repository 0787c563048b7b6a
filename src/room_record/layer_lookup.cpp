// The lookup of a room's layer by id and by name, which every floor that places things on layers asks.
#include "room_record/layer_manager.h"

#include <strings.h>

CLayer* CLayerManager::GetLayerFromID(CRoom* room, int32_t id)
{
    if (!room)
        return nullptr;
    auto* entry = room->m_layerMap.Find(id);
    return entry ? entry->value : nullptr;
}

CLayer* CLayerManager::GetLayerFromName(CRoom* room, const char* name)
{
    if (!room || !name)
        return nullptr;
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->next)
        if (layer->name && strcasecmp(layer->name, name) == 0)
            return layer;
    return nullptr;
}
