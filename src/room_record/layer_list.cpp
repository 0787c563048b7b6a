// The room's depth-ordered layer list and the links of the elements in a layer, with the counters that
// give layers and elements their ids.
#include <climits>

#include "core/text.h"
#include "room_record/layer_manager.h"
#include "room_record/room.h"

static int32_t s_nextElementId;
static int32_t s_highestLoadedLayerId;
static int32_t s_lastNewLayerId;

int32_t CLayerManager::NextElementId()
{
    return s_nextElementId;
}

int32_t CLayerManager::NewElementId()
{
    return s_nextElementId++;
}

void LayerManager_ResetLayerIds()
{
    s_highestLoadedLayerId = 0;
    s_lastNewLayerId = 0;
}

void CLayerManager::SetHighestLayerId(int32_t id)
{
    s_highestLoadedLayerId = id;
}

int32_t CLayerManager::HighestLayerId()
{
    return s_highestLoadedLayerId;
}

// Linked before the first layer of greater depth: a new layer follows every layer of its depth.
void CLayerManager::InsertLayer(CRoom* room, CLayer* layer)
{
    CLayer* after = room->m_layerFirst;
    while (after && after->depth <= layer->depth)
        after = after->next;
    layer->next = after;
    layer->previous = after ? after->previous : room->m_layerLast;
    if (layer->previous)
        layer->previous->next = layer;
    else
        room->m_layerFirst = layer;
    if (after)
        after->previous = layer;
    else
        room->m_layerLast = layer;
    room->m_layerCount++;
    room->m_layerMap.Insert(layer->id, layer);
}

static CLayer* LayerList_New(CRoom* room, int32_t depth, bool dynamic, const char* name)
{
    CLayer* layer = CLayerManager::NewLayer();
    int32_t base = s_lastNewLayerId > s_highestLoadedLayerId ? s_lastNewLayerId : s_highestLoadedLayerId;
    // A file's layer id at the integer end leaves no id above it: new layers share the last one.
    layer->id = s_lastNewLayerId = base < INT32_MAX ? base + 1 : INT32_MAX;
    layer->depth = depth;
    layer->dynamic = dynamic;
    layer->name = name ? ZyStrDup(name) : nullptr;
    if (room)
        CLayerManager::InsertLayer(room, layer);
    return layer;
}

CLayer* CLayerManager::AddLayer(CRoom* room, int32_t depth, const char* name)
{
    return LayerList_New(room, depth, false, name);
}

CLayer* CLayerManager::AddDynamicLayer(CRoom* room, int32_t depth)
{
    return LayerList_New(room, depth, true, nullptr);
}

void CLayerManager::LinkElementAfter(CLayer* layer, CLayerElementBase* after, CLayerElementBase* element)
{
    element->previous = after;
    element->next = after ? after->next : layer->first;
    if (element->next)
        element->next->previous = element;
    else
        layer->last = element;
    if (after)
        after->next = element;
    else
        layer->first = element;
}

void CLayerManager::AppendElement(CLayer* layer, CLayerElementBase* element)
{
    LinkElementAfter(layer, layer->last, element);
    layer->count++;
}

void CLayerManager::UnlinkElement(CLayer* layer, CLayerElementBase* element)
{
    if (element->previous)
        element->previous->next = element->next;
    else
        layer->first = element->next;
    if (element->next)
        element->next->previous = element->previous;
    else
        layer->last = element->previous;
    element->next = element->previous = nullptr;
    layer->count--;
}
