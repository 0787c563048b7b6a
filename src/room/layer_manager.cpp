// Adding, moving, building, cleaning and removing a room's layers and elements, and the elements' run data.
#include "room/layer_manager.h"

#include <cmath>

#include "anim/sequence_manager.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/numbers.h"
#include "core/run_state.h"
#include "core/text.h"
#include "format/game_file.h"
#include "instance/instance.h"
#include "room_record/room.h"

// Takes the layer out of the list only. The room's layer map and the layer's memory are left
// alone, so SetLayerDepth can link it in again and add back the count, while callers that destroy
// it must do the rest.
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

// Returns the new id, or -1 when the element was refused; a refused element is neither linked nor
// freed here, so it is still the caller's.
int32_t CLayerManager::AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool build)
{
    if (!room || !layer || !element)
        return -1;
    // A Destroy event run while the layer is emptied must not refill it: the removal would never end.
    if (layer->beingRemoved)
        return -1;
    element->id = NewElementId();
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
    // Layers stand in rising depth order, so the scan can stop at the first one beyond the wanted
    // depth. Looking for 50 in 0, 50, 100 stops at the second. Layers being removed are passed
    // over because AddElement would refuse them.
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
    // The map entry and the cache go first, so that event code run further down cannot get hold of
    // the element through them while it is being taken apart.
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
        // The slot may by now belong to another element for the same instance, so it is deleted
        // only if it still points here.
        auto* entry = room->m_instanceElementMap.Find(instanceElement->instanceId);
        if (entry && entry->value == instanceElement)
            room->m_instanceElementMap.Delete(instanceElement->instanceId);
        // Looked up by id, as CleanElement has already cleared the pointer of a built element. The
        // flag is cleared before any destruction, which makes a RemoveInstance call during it
        // return at once and leave this element alone.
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
        // Loaded tilemaps point into the game data, which must not be freed; copied and restored
        // ones own their block.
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
    // Set before the loop for two reasons: AddElement then refuses new elements, and a nested
    // RemoveLayer from an event returns at once. The loop takes the head afresh each time, since
    // destroying one instance may change the list.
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
    // Walks backwards with the next step saved before a move. A, B, C, D with B and C deactivated
    // becomes A, B, D, C and then A, D, C, B, so moved elements end in reverse order. The last
    // element is left where it is, being last already.
    for (CLayerElementBase* e = into->last; e;) {
        CLayerElementBase* previous = e->previous;
        if (e->kind == LAYER_ELEMENT_INSTANCE && e != into->last) {
            CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
            if (instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
                CLayerManager::UnlinkElement(into, e);
                CLayerManager::LinkElementAfter(into, into->last, e);
                into->count++;
            }
        }
        e = previous;
    }
    // The emptied layer is dropped without RemoveLayer: it has no elements left to clean and no
    // instances to destroy.
    Layer_Unlink(room, moved);
    room->m_layerMap.Delete(moved->id);
    CLayerManager::FreeLayer(moved);
}

// Keeps the list in rising depth order. Among equal depths, a lowered layer goes in front of the
// others and a raised one behind them. Only a raise can merge, and then the layer passed in is
// freed, so the caller must not use it afterwards.
void CLayerManager::SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (!room || !layer || layer->depth == depth)
        return;
    int32_t old = layer->depth;
    layer->depth = depth;
    if (depth < old) {
        CLayer* before = layer->previous;
        // Steps back over equal depths too. With 0, 100, 200 and the last lowered to 100, before
        // stops at 0 and the moved layer lands between 0 and the old 100.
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
    // Steps over equal depths, so at becomes the first deeper layer, or null at the end of the
    // list. With 0, 100, 200 and the first raised to 100, at is 200.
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
    // Elements of deactivated instances are kept behind the others on a layer, as in BuildRoom and
    // Layer_Merge, so this one is linked again after the last.
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
        if (instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
            UnlinkElement(layer, element);
            LinkElementAfter(layer, layer->last, element);
            layer->count++;
        }
    }
}

void CLayerManager::BuildSequenceElement(CRoom* room, CLayerSequenceElement* element)
{
    CSequenceInstance* instance = SequenceManager_CreateInstance();
    // The element stays unbuilt, so CleanElement skips it and a later build can try again.
    if (!instance) {
        g_pLogConsole->Output("Couldn't create new sequence instance for layer element\n");
        return;
    }
    instance->sequence = element->sequenceIndex;
    instance->headPosition = element->headPosition;
    if (SequenceManager_Exists(element->sequenceIndex))
        instance->speedScale = element->speedScale;
    room->AddSequenceElementId(element->id);
    // Set before the Create event, so that code run by the event can reach the instance through
    // the element; built follows only once the event has returned.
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
        // Sets built itself, and only when the instance was found. The default case has nothing to
        // create and just marks the element.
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

// Undoes BuildElement but leaves the element on its layer, so it can be built again. Unbuilt
// elements are skipped, as they have no run data to release.
void CLayerManager::CleanElement(CRoom* room, CLayerElementBase* element)
{
    if (!room || !element || !element->built)
        return;
    if (element->kind == LAYER_ELEMENT_SEQUENCE) {
        auto* sequence = static_cast<CLayerSequenceElement*>(element);
        room->RemoveSequenceElementId(element->id);
        CSequenceInstance* instance = SequenceManager_GetInstance(sequence->instanceIndex);
        // The event needs the instance still in place, so it comes before the destruction.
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
    // Removes each layer with destroyInstance false: instances lose their layer but are not
    // destroyed here. Layers are not deleted from the map one by one, as all three maps are
    // cleared after the loop.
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

// Unlike CleanRoomLayers it keeps the layers and their elements and releases only what building
// made, plus the shared script instance.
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
    // A layer under removal is left to RemoveLayer, whose loop is still using it. Otherwise an
    // emptied dynamic layer is freed here, so callers must not touch layer after this returns.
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
    // A lone instance on a dynamic layer takes the layer with it if the change is under 20. From
    // layer depth 100, a move to 110 shifts the layer; a move to 130 goes on to leave it and be
    // placed again. The merge may free the layer, so nothing here uses it afterwards.
    if (std::fabs(instance->i_depth - static_cast<float>(layer->depth)) < 20.0f && layer->dynamic
        && layer->count == 1) {
        if (layer->first == element)
            SetLayerDepth(room, layer, depth, true);
        return;
    }
    // The instance must look unplaced before AddInstance takes it. RemoveInstanceFromLayer does
    // this and may free an emptied dynamic layer; with no matching element only the flag and the
    // layer id need clearing.
    if (element && element->layer == layer)
        RemoveInstanceFromLayer(room, layer, instance);
    else
        instance->m_instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->i_layer = -1;
    AddInstance(room, instance);
}

