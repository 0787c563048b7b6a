// The room's layers in depth order, their elements, ids and maps, and the elements' run data.
#include "room/layer_manager.h"

#include <cmath>

#include "anim/sequence_manager.h"
#include "core/console.h"
#include "core/float_int.h"
#include "core/memory_manager.h"
#include "core/run_switches.h"
#include "core/string_record.h"
#include "instance/instance.h"
#include "instance/instance_destroy.h"
#include "instance/instance_id_map.h"
#include "instance/instance_ops.h"
#include "room_record/room.h"

static int32_t s_nextElementId;
static int32_t s_highestLoadedLayerId;
static int32_t s_lastNewLayerId;

int32_t CLayerManager::NextElementId()
{
    return s_nextElementId;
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

static void Layer_Unlink(CRoom* room, CLayer* layer)
{
    if (layer->previous)
        layer->previous->next = layer->next;
    else
        room->m_layerFirst = layer->next;
    if (layer->next)
        layer->next->previous = layer->previous;
    else
        room->m_layerLast = layer->previous;
    layer->next = layer->previous = nullptr;
    room->m_layerCount--;
}

static CLayer* Layer_New(CRoom* room, int32_t depth, bool dynamic, const char* name)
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
    return Layer_New(room, depth, false, name);
}

CLayer* CLayerManager::AddDynamicLayer(CRoom* room, int32_t depth)
{
    return Layer_New(room, depth, true, nullptr);
}

static bool Element_IsActiveInstance(const CLayerElementBase* element)
{
    if (element->kind != LAYER_ELEMENT_INSTANCE)
        return false;
    const CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->instance;
    return instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0;
}

static void Element_LinkAfter(CLayer* layer, CLayerElementBase* after, CLayerElementBase* element)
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
    Element_LinkAfter(layer, layer->last, element);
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

void CLayerManager::InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd)
{
    if (!room || !layer || !element)
        return;
    if (atEnd) {
        Element_LinkAfter(layer, layer->last, element);
    } else if (element->kind == LAYER_ELEMENT_INSTANCE) {
        Element_LinkAfter(layer, nullptr, element);
    } else {
        CLayerElementBase* after = nullptr;
        for (CLayerElementBase* e = layer->first; e && Element_IsActiveInstance(e); e = e->next)
            after = e;
        Element_LinkAfter(layer, after, element);
    }
    layer->count++;
    element->layer = layer;
    room->m_elementMap.Insert(element->id, element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
        room->m_instanceElementMap.Insert(instanceElement->instanceId, instanceElement);
    }
}

int32_t CLayerManager::AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool build)
{
    if (!room || !layer || !element)
        return -1;
    // A Destroy event run while the layer is emptied must not refill it: the removal would never end.
    if (layer->beingRemoved)
        return -1;
    element->id = s_nextElementId++;
    InsertElement(room, layer, element, false);
    if (build && !element->built)
        BuildElement(room, layer, element);
    return element->id;
}

int32_t CLayerManager::AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool build,
                                         bool dynamicOnly)
{
    if (!room || !element)
        return -1;
    CLayer* target = nullptr;
    for (CLayer* layer = room->m_layerFirst; layer && layer->depth <= depth; layer = layer->next) {
        if (layer->depth == depth && !layer->beingRemoved && (!dynamicOnly || layer->dynamic)) {
            target = layer;
            break;
        }
    }
    if (!target) {
        if (!dynamicOnly)
            return -1;
        target = AddDynamicLayer(room, depth);
    }
    return AddElement(room, target, element, build);
}

void CLayerManager::RemoveElementFromLayer(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                           bool destroyInstance)
{
    if (!room || !layer || !element)
        return;
    room->m_elementMap.Delete(element->id);
    if (room->m_elementCache == element)
        room->m_elementCache = nullptr;
    CleanElement(room, element);
    switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* background = static_cast<CLayerBackgroundElement*>(element);
        MemoryManager::Free(background->background);
        background->background = nullptr;
        break;
    }
    case LAYER_ELEMENT_INSTANCE: {
        auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
        auto* entry = room->m_instanceElementMap.Find(instanceElement->instanceId);
        if (entry && entry->value == instanceElement)
            room->m_instanceElementMap.Delete(instanceElement->instanceId);
        CInstance* instance = InstanceIdMap_Find(instanceElement->instanceId);
        if (instance) {
            instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
            instance->i_layer = -1;
        }
        // A deactivated instance is out of every iterator's reach; it goes too, or it would live on
        // with no element once its layer is gone.
        if (destroyInstance && instanceElement->instanceId != -14 && instance) {
            if (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) {
                if (!CInstance_IsDestroyed(instance))
                    Run_InstanceDestroy(instance);
            } else {
                Instance_DestroyTarget(instance, instance, instanceElement->instanceId, true);
            }
        }
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* tilemap = static_cast<CLayerTilemapElement*>(element);
        if (tilemap->tiles && !GameData_Contains(tilemap->tiles))
            MemoryManager::Free(tilemap->tiles);
        tilemap->tiles = nullptr;
        break;
    }
    default:
        break;
    }
    UnlinkElement(layer, element);
    FreeElement(element);
}

void CLayerManager::RemoveElement(CRoom* room, int32_t id, bool removeEmptyDynamicLayer, bool destroyInstance)
{
    CLayer* layer = nullptr;
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, id, &layer);
    if (!element || !layer)
        return;
    RemoveElementFromLayer(room, layer, element, destroyInstance);
    if (removeEmptyDynamicLayer && layer->dynamic && layer->count == 0)
        RemoveLayer(room, layer->id);
}

void CLayerManager::RemoveLayer(CRoom* room, int32_t layerId)
{
    CLayer* layer = CLayerManager::GetLayerFromID(room, layerId);
    if (!layer || layer->beingRemoved)
        return;
    layer->beingRemoved = true;
    while (layer->first)
        RemoveElementFromLayer(room, layer, layer->first, true);
    Layer_Unlink(room, layer);
    room->m_layerMap.Delete(layer->id);
    FreeLayer(layer);
}

// The moved layer's elements join the end of `into`; deactivated instances' elements then go last.
static void Layer_Merge(CRoom* room, CLayer* moved, CLayer* into)
{
    for (CLayerElementBase* e = moved->first; e; e = e->next) {
        e->layer = into;
        if (e->kind == LAYER_ELEMENT_INSTANCE)
            if (CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance)
                instance->i_layer = into->id;
    }
    if (moved->first) {
        moved->first->previous = into->last;
        if (into->last)
            into->last->next = moved->first;
        else
            into->first = moved->first;
        into->last = moved->last;
        into->count += moved->count;
    }
    moved->first = moved->last = nullptr;
    moved->count = 0;
    for (CLayerElementBase* e = into->last; e;) {
        CLayerElementBase* previous = e->previous;
        if (e->kind == LAYER_ELEMENT_INSTANCE && e != into->last) {
            CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
            if (instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
                CLayerManager::UnlinkElement(into, e);
                Element_LinkAfter(into, into->last, e);
                into->count++;
            }
        }
        e = previous;
    }
    Layer_Unlink(room, moved);
    room->m_layerMap.Delete(moved->id);
    CLayerManager::FreeLayer(moved);
}

void CLayerManager::SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (!room || !layer || layer->depth == depth)
        return;
    int32_t old = layer->depth;
    layer->depth = depth;
    if (depth < old) {
        CLayer* before = layer->previous;
        while (before && before->depth >= depth)
            before = before->previous;
        if (before && before->next == layer)
            return;
        if (!before && room->m_layerFirst == layer)
            return;
        Layer_Unlink(room, layer);
        layer->previous = before;
        layer->next = before ? before->next : room->m_layerFirst;
        if (layer->next)
            layer->next->previous = layer;
        else
            room->m_layerLast = layer;
        if (before)
            before->next = layer;
        else
            room->m_layerFirst = layer;
        room->m_layerCount++;
        return;
    }
    CLayer* at = layer->next;
    for (; at && at->depth <= depth; at = at->next) {
        if (merge && at->depth == depth && at->dynamic && layer->dynamic) {
            Layer_Merge(room, layer, at);
            return;
        }
    }
    if (layer->next == at)
        return;
    Layer_Unlink(room, layer);
    layer->next = at;
    layer->previous = at ? at->previous : room->m_layerLast;
    if (layer->previous)
        layer->previous->next = layer;
    else
        room->m_layerFirst = layer;
    if (at)
        at->previous = layer;
    else
        room->m_layerLast = layer;
    room->m_layerCount++;
}

void CLayerManager::MoveElementToLayer(CRoom* room, CLayerElementBase* element, CLayer* layer)
{
    if (!room || !element || !layer || element->layer == layer)
        return;
    if (element->layer) {
        UnlinkElement(element->layer, element);
    }
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
        if (instance) {
            instance->i_layer = layer->id;
            instance->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
        }
    }
    // The maps already hold the element under its id: re-inserting replaces the same entry.
    InsertElement(room, layer, element, false);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
        if (instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
            UnlinkElement(layer, element);
            Element_LinkAfter(layer, layer->last, element);
            layer->count++;
        }
    }
}

void CLayerManager::BuildSequenceElement(CRoom* room, CLayerSequenceElement* element)
{
    CSequenceInstance* instance = SequenceManager_CreateInstance();
    if (!instance) {
        g_pLogConsole->Output("Couldn't create new sequence instance for layer element\n");
        return;
    }
    instance->sequence = element->sequenceIndex;
    instance->headPosition = element->headPosition;
    if (SequenceManager_Exists(element->sequenceIndex))
        instance->speedScale = element->speedScale;
    room->AddSequenceElementId(element->id);
    element->instanceIndex = instance->index;
    SequenceManager_PerformInstanceEvent(instance, SEQUENCE_EVENT_CREATE);
    element->built = true;
}

void CLayerManager::BuildElement(CRoom* room, CLayer*, CLayerElementBase* element)
{
    if (!room || !element || element->built)
        return;
    switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE:
        BuildInstanceElement(room, nullptr, element);
        break;
    case LAYER_ELEMENT_SEQUENCE:
        BuildSequenceElement(room, static_cast<CLayerSequenceElement*>(element));
        break;
    default:
        element->built = true;
        break;
    }
}

void CLayerManager::CleanElement(CRoom* room, CLayerElementBase* element)
{
    if (!room || !element || !element->built)
        return;
    if (element->kind == LAYER_ELEMENT_SEQUENCE) {
        auto* sequence = static_cast<CLayerSequenceElement*>(element);
        room->RemoveSequenceElementId(element->id);
        CSequenceInstance* instance = SequenceManager_GetInstance(sequence->instanceIndex);
        SequenceManager_PerformInstanceEvent(instance, SEQUENCE_EVENT_CLEAN_UP);
        SequenceManager_DestroyInstance(instance);
        sequence->instanceIndex = -1;
    } else if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
        if (instanceElement->instanceId >= 0) {
            if (CInstance* instance = InstanceIdMap_Find(instanceElement->instanceId)) {
                instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
                instance->i_layer = -1;
            }
        }
        instanceElement->instance = nullptr;
    }
    element->built = false;
}

void CLayerManager::CleanRoomLayers(CRoom* room)
{
    if (!room)
        return;
    while (CLayer* layer = room->m_layerFirst) {
        layer->beingRemoved = true;
        while (layer->first)
            RemoveElementFromLayer(room, layer, layer->first, false);
        Layer_Unlink(room, layer);
        FreeLayer(layer);
    }
    room->m_layerMap.Clear();
    room->m_elementMap.Clear();
    room->m_instanceElementMap.Clear();
    room->m_elementCache = nullptr;
}

void CLayerManager::CleanRoom(CRoom* room)
{
    if (!room)
        return;
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->next)
        for (CLayerElementBase* e = layer->first; e;) {
            CLayerElementBase* next = e->next;
            CleanElement(room, e);
            e = next;
        }
    DropLayerScriptInstance();
}

// Layers hold instances only in the newer format.
static bool Layers_On()
{
    return GameData_NewFormat;
}

void CLayerManager::AddInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !Layers_On() || (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    if (instance->i_layer != -1) {
        if (auto* entry = room->m_layerMap.Find(instance->i_layer)) {
            AddInstanceToLayer(room, entry->value, instance);
            return;
        }
    }
    int32_t depth = Float_ToInt32Clamped(instance->i_depth);
    CLayer* target = nullptr;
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
    CLayer* home = reused && element->layer ? element->layer : layer;
    instance->i_layer = home->id;
    instance->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    instance->i_depth = static_cast<float>(home->depth);
    if (!reused) {
        element->id = s_nextElementId++;
        InsertElement(room, layer, element, (instance->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0);
    } else if (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) {
        UpdateInstanceActivation(room, instance);
    }
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!instance || !(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    CLayer* layer = CLayerManager::GetLayerFromID(room, instance->i_layer);
    if (layer) {
        RemoveInstanceFromLayer(room, layer, instance);
        return;
    }
    instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->i_layer = -1;
}

void CLayerManager::RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || !(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    auto* entry = room->m_instanceElementMap.Find(instance->i_id);
    if (!entry || !entry->value->layer)
        return;
    CLayerInstanceElement* element = entry->value;
    if (element->layer != layer) {
        g_pLogConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->i_id,
                              layer->id);
        return;
    }
    room->m_elementMap.Delete(element->id);
    room->m_instanceElementMap.Delete(instance->i_id);
    if (room->m_elementCache == element)
        room->m_elementCache = nullptr;
    UnlinkElement(layer, element);
    FreeElement(element);
    instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->i_layer = -1;
    if (layer->dynamic && layer->count == 0 && !layer->beingRemoved)
        RemoveLayer(room, layer->id);
}

// As RemoveInstanceFromLayer for the id alone, touching no instance: the instance of a room that is not
// running may live in the running room under the same id.
void CLayerManager::RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int32_t instanceId)
{
    if (!room || !layer || instanceId == -1)
        return;
    auto* entry = room->m_instanceElementMap.Find(instanceId);
    if (!entry || !entry->value->layer)
        return;
    CLayerInstanceElement* element = entry->value;
    if (element->layer != layer) {
        g_pLogConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                              layer->id);
        return;
    }
    room->m_elementMap.Delete(element->id);
    room->m_instanceElementMap.Delete(instanceId);
    if (room->m_elementCache == element)
        room->m_elementCache = nullptr;
    UnlinkElement(layer, element);
    FreeElement(element);
    if (layer->dynamic && layer->count == 0 && !layer->beingRemoved)
        RemoveLayer(room, layer->id);
}

void CLayerManager::UpdateInstanceActivation(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !Layers_On() || !(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    CLayer* layer = CLayerManager::GetLayerFromID(room, instance->i_layer);
    auto* entry = room->m_instanceElementMap.Find(instance->i_id);
    if (!layer || !entry || !entry->value->layer)
        return;
    CLayerElementBase* element = entry->value;
    CLayer* home = element->layer;
    UnlinkElement(home, element);
    bool last = (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    Element_LinkAfter(home, last ? home->last : nullptr, element);
}

void CLayerManager::UpdateInstanceDepth(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    auto* layerEntry = room->m_layerMap.Find(instance->i_layer);
    if (!layerEntry)
        return;
    CLayer* layer = layerEntry->value;
    int32_t depth = Float_ToInt32Clamped(instance->i_depth);
    if (depth == layer->depth)
        return;
    auto* entry = room->m_instanceElementMap.Find(instance->i_id);
    CLayerInstanceElement* element = entry ? entry->value : nullptr;
    if (std::fabs(instance->i_depth - static_cast<float>(layer->depth)) < 20.0f && layer->dynamic
        && layer->count == 1) {
        if (layer->first == element)
            SetLayerDepth(room, layer, depth, true);
        return;
    }
    if (element && element->layer == layer)
        RemoveInstanceFromLayer(room, layer, instance);
    else
        instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->i_layer = -1;
    AddInstance(room, instance);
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
