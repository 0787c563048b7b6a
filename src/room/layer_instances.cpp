// Room start's binding of instance elements to live instances, and the placing of every instance.
#include "core/run_state.h"
#include "instance/instance.h"
#include "room/layer_manager.h"
#include "room_record/room.h"

// Binding goes by instanceId and needs a live instance. If none is found the element stays
// unbuilt, so a later BuildElement call can try again; built is set only once the instance carries
// this layer's id.
void CLayerManager::BuildInstanceElement(CRoom* room, CLayer*, CLayerElementBase* element)
{
    if (!room || !element || element->kind != LAYER_ELEMENT_INSTANCE || !element->layer)
        return;
    auto* bound = static_cast<CLayerInstanceElement*>(element);
    CInstance* instance = InstanceIdMap_Find(bound->instanceId);
    if (!instance)
        return;
    // Already on a layer through another element: that element goes, this one takes the instance.
    if (instance->i_layer != -1 && (instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER)) {
        CLayer* home = room->m_layerFirst;
        while (home && home->id != instance->i_layer)
            home = home->next;
        for (CLayerElementBase* e = home ? home->first : nullptr; e; e = e->next) {
            if (e == element || e->kind != LAYER_ELEMENT_INSTANCE)
                continue;
            if (static_cast<CLayerInstanceElement*>(e)->instance != instance)
                continue;
            // Done by hand and not through RemoveElementFromLayer, which would also clear the
            // instance's layer flag and could destroy it. The map entry goes while e->id can still
            // be read, before FreeElement.
            CLayerManager::UnlinkElement(home, e);
            room->m_elementMap.Delete(e->id);
            if (room->m_elementCache == e)
                room->m_elementCache = nullptr;
            static_cast<CLayerInstanceElement*>(e)->instance = nullptr;
            FreeElement(e);
            break;
        }
    }
    bound->instance = instance;
    instance->i_layer = element->layer->id;
    instance->m_instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    element->built = true;
}

static void Layer_PlaceChain(CRoom* room, const InstanceChain& chain)
{
    for (CInstance* instance = chain.first; instance; instance = instance->m_roomNext)
        CLayerManager::AddInstance(room, instance);
}

// Three passes: build the elements the room already holds, place the room's active and deactivated
// instances, then move the elements of deactivated instances to the end of their layer. Without
// the new format nothing happens.
void CLayerManager::BuildRoom(CRoom* room)
{
    if (!room || !GameData_NewFormat)
        return;
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->next) {
        for (CLayerElementBase* e = layer->first; e;) {
            CLayerElementBase* next = e->next;
            if (!e->built)
                BuildElement(room, layer, e);
            e = next;
        }
    }
    // The room's own instances only: other rooms' instances may still stand in the id map.
    Layer_PlaceChain(room, room->m_active);
    Layer_PlaceChain(room, room->m_deactivated);
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->next) {
        // Fixed before any element moves, since the first element itself may be sent to the end.
        // Walking backwards does not meet a moved element again: A, B, C with A and B deactivated
        // becomes A, C, B and then C, B, A.
        CLayerElementBase* stop = layer->first ? layer->first->previous : nullptr;
        for (CLayerElementBase* e = layer->last; e != stop;) {
            CLayerElementBase* previous = e->previous;
            if (e->kind == LAYER_ELEMENT_INSTANCE) {
                const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
                if (instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
                    CLayerManager::UnlinkElement(layer, e);
                    CLayerManager::AppendElement(layer, e);
                }
            }
            e = previous;
        }
    }
}
