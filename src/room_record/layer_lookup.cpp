// The lookups of a room's layer by id and by name, and of the layer holding an instance's element, which
// every floor that places things on layers asks.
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

int32_t CLayerManager::GetLayerIdOfInstance(CRoom* room, int32_t instanceId)
{
    if (!room)
        return -1;
    auto* entry = room->m_instanceElementMap.Find(instanceId);
    if (!entry || !entry->value->layer)
        return -1;
    return entry->value->layer->id;
}
