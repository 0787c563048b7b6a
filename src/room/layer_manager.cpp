// Room layers and the placing of instances on them.
#include "room/layer_manager.h"

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "room/room.h"

CLayer* CLayerManager::AddLayer(CRoom* room, int32_t id, int32_t depth, bool dynamic)
{
    size_t bytes = sizeof(CLayer) * static_cast<size_t>(room->m_layerCount + 1);
    room->m_layers = static_cast<CLayer*>(MemoryManager::ReAlloc(room->m_layers, bytes, __FILE__, __LINE__));
    CLayer* layer = &room->m_layers[room->m_layerCount++];
    *layer = CLayer{id, depth, dynamic};
    return layer;
}

CLayer* CLayerManager::GetLayerFromID(CRoom* room, int32_t id)
{
    if (!room)
        return nullptr;
    for (int32_t i = 0; i < room->m_layerCount; i++)
        if (room->m_layers[i].id == id)
            return &room->m_layers[i];
    return nullptr;
}

void CLayerManager::AddInstanceToLayer(CRoom*, CLayer* layer, CInstance* instance)
{
    if (!layer || (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    instance->i_layer = layer->id;
    instance->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    instance->i_depth = static_cast<float>(layer->depth);
}

void CLayerManager::RemoveInstance(CRoom*, CInstance* instance)
{
    instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->i_layer = -1;
}
