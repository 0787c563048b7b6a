// Instances on a room's layers: joining the layer they name or a dynamic layer of their depth, and their
// elements' place in the layer as they are deactivated and activated.
#include "instance/layer_placement.h"

#include "core/console.h"
#include "core/numbers.h"
#include "core/run_state.h"
#include "instance/instance.h"
#include "room_record/room.h"

// Places instances on a room's layers and moves their elements as they are activated or
// deactivated. A layer is picked by id or by depth, then an element is found or made for the
// instance, and the layer's id and depth are written back to it. INSTANCE_FLAG_ON_LAYER ties the
// steps together: placement refuses an instance that carries it, and moving requires it. New
// elements of active instances go to the front of the layer, and a deactivated instance's element
// is moved to the end.
static bool LayerPlacement_IsActiveInstance(const CLayerElementBase* element)
{
    if (element->kind != LAYER_ELEMENT_INSTANCE)
        return false;
    const CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->instance;
    return instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0;
}

void CLayerManager::InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd)
{
    if (!room || !layer || !element)
        return;
    if (atEnd) {
        LinkElementAfter(layer, layer->last, element);
    } else if (element->kind == LAYER_ELEMENT_INSTANCE) {
        LinkElementAfter(layer, nullptr, element);
    } else {
        CLayerElementBase* after = nullptr;
        // Stops at the first element that is not an active instance. In a layer holding two active
        // instances and then a tile, a new tile goes after the second instance; if the first
        // element is no active instance, `after` stays null and the element goes first.
        for (CLayerElementBase* e = layer->first; e && LayerPlacement_IsActiveInstance(e); e = e->next)
            after = e;
        LinkElementAfter(layer, after, element);
    }
    layer->count++;
    element->layer = layer;
    // The ids are the map keys, so they must be set before this call. The second map, by instance
    // id, is the one placement and activation search.
    room->m_elementMap.Insert(element->id, element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
        room->m_instanceElementMap.Insert(instanceElement->instanceId, instanceElement);
    }
}

// Layers hold instances only in the newer format.
static bool LayerPlacement_On()
{
    return GameData_NewFormat;
}

void CLayerManager::AddInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !LayerPlacement_On() || (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    // -1 names no layer. An id the room does not know also falls through to the search by depth.
    if (instance->i_layer != -1) {
        if (auto* entry = room->m_layerMap.Find(instance->i_layer)) {
            AddInstanceToLayer(room, entry->value, instance);
            return;
        }
    }
    int32_t depth = Float_ToInt32Clamped(instance->i_depth);
    CLayer* target = nullptr;
    // The early stop relies on layers being linked in ascending depth. For depth 100 among layers
    // at -50, 100 (not dynamic), 100 (dynamic) and 200, the third is taken; with only -50 and 200
    // the search ends at 200 and a layer is made.
    for (CLayer* layer = room->m_layerFirst; layer && layer->depth <= depth; layer = layer->next) {
        if (layer->dynamic && layer->depth == depth && !layer->beingRemoved) {
            target = layer;
            break;
        }
    }
    AddInstanceToLayer(room, target ? target : AddDynamicLayer(room, depth), instance);
}

void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    // Nothing joins a layer being removed: the instance goes to a dynamic layer of that depth instead.
    if (layer->beingRemoved) {
        CLayer* other = room->m_layerFirst;
        while (other && !(other->depth == layer->depth && other->dynamic && !other->beingRemoved))
            other = other->next;
        layer = other ? other : AddDynamicLayer(room, layer->depth);
    }
    CLayerInstanceElement* element = nullptr;
    if (auto* entry = room->m_instanceElementMap.Find(instance->i_id)) {
        element = entry->value;
        // An element with no instance is waiting for its owner and may be filled; an occupied one
        // is left alone, and the instance stays unflagged.
        if (element->instance) {
            g_pLogConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->i_id);
            return;
        }
    }
    bool reused = element != nullptr;
    if (!reused) {
        element = NewInstanceElement();
        element->instanceId = instance->i_id;
    }
    element->instance = instance;
    element->built = true;
    // A reused element may already be linked in a layer, which then wins over the requested one,
    // so the instance's id and depth describe where its element really is.
    CLayer* home = reused && element->layer ? element->layer : layer;
    instance->i_layer = home->id;
    instance->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    instance->i_depth = static_cast<float>(home->depth);
    if (!reused) {
        element->id = NewElementId();
        InsertElement(room, layer, element, (instance->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0);
    } else if (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) {
        UpdateInstanceActivation(room, instance);
    }
}

void CLayerManager::UpdateInstanceActivation(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !LayerPlacement_On() || !(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    CLayer* layer = CLayerManager::GetLayerFromID(room, instance->i_layer);
    auto* entry = room->m_instanceElementMap.Find(instance->i_id);
    if (!layer || !entry || !entry->value->layer)
        return;
    CLayerElementBase* element = entry->value;
    CLayer* home = element->layer;
    // Unlinked before `home->last` is read, or an element already last would be linked after
    // itself.
    UnlinkElement(home, element);
    bool last = (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    LinkElementAfter(home, last ? home->last : nullptr, element);
}
