// A seeded random run of the layer builtins: after every call the room's layer list, its maps and the
// instances on layers still agree.
#include "core/string_record.h"
#include "layer_builtins_fixture.h"

#include <map>
#include <random>
#include <set>
#include <string>

#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "instance/event_lists.h"

namespace {

// Adds a consistency check to the common fixture. It walks the room from its layer list down to
// each element and compares what it finds with the three maps, the stored counts and the instance
// chains, collecting the faults as text so that one failure shows all of them.
class LayerRandomRun : public LayerBuiltinsFixture {
protected:
    // Every broken invariant, as text; empty when the room is sound.
    std::string Invariants()
    {
        std::string broken;
        int32_t layers = 0, elements = 0, instanceElements = 0;
        // Filled while walking the layers and read at the end, when each living instance must turn
        // out to have exactly one element.
        std::map<int32_t, int32_t> elementsOfInstance;
        for (CLayer* layer = m_room.m_layerFirst; layer; layer = layer->next) {
            layers++;
            auto* entry = m_room.m_layerMap.Find(layer->id);
            if (!entry || entry->value != layer)
                broken += "layer " + std::to_string(layer->id) + " not in the layer map\n";
            // Layers of equal depth may follow each other; only a drop in depth from one layer to
            // the next breaks the order.
            if (layer->next && layer->next->depth < layer->depth)
                broken += "layers out of depth order\n";
            if (layer->next && layer->next->previous != layer)
                broken += "broken layer links\n";
            int32_t count = 0;
            for (CLayerElementBase* e = layer->first; e; e = e->next) {
                count++;
                if (e->layer != layer)
                    broken += "element " + std::to_string(e->id) + " names another layer\n";
                if (e->next && e->next->previous != e)
                    broken += "broken element links\n";
                auto* mapped = m_room.m_elementMap.Find(e->id);
                if (!mapped || mapped->value != e)
                    broken += "element " + std::to_string(e->id) + " not in the element map\n";
                if (e->kind == LAYER_ELEMENT_INSTANCE) {
                    instanceElements++;
                    auto* instanceElement = static_cast<CLayerInstanceElement*>(e);
                    // Instance elements are indexed twice, by element id and by instance id. Both
                    // entries must lead to this same object, or a lookup by instance would reach a
                    // stale element.
                    auto* byInstance = m_room.m_instanceElementMap.Find(instanceElement->instanceId);
                    if (!byInstance || byInstance->value != instanceElement)
                        broken += "instance element not in the instance map\n";
                    // An element may have no instance attached yet. Then only its map entries are
                    // checked.
                    if (CInstance* instance = instanceElement->instance) {
                        elementsOfInstance[instance->i_id]++;
                        // The instance has to agree with the element from its own side too: it
                        // names the layer and has its on-layer flag set.
                        if (instance->i_layer != layer->id || !(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER))
                            broken += "instance " + std::to_string(instance->i_id) + " does not name its layer\n";
                    }
                }
            }
            elements += count;
            if (count != layer->count)
                broken += "layer " + std::to_string(layer->id) + " counts " + std::to_string(layer->count)
                          + " of " + std::to_string(count) + "\n";
            if (layer->last && layer->last->next)
                broken += "last element has a successor\n";
        }
        // Each listed layer was already found in the map above, so equal sizes also prove that the
        // map holds no leftover entries for destroyed layers. The element and instance maps are
        // compared in the same way below.
        if (layers != m_room.m_layerCount || layers != m_room.m_layerMap.m_count)
            broken += "layer count " + std::to_string(m_room.m_layerCount) + " of " + std::to_string(layers) + "\n";
        if (elements != m_room.m_elementMap.m_count)
            broken += "element map holds " + std::to_string(m_room.m_elementMap.m_count) + " of "
                      + std::to_string(elements) + "\n";
        if (instanceElements != m_room.m_instanceElementMap.m_count)
            broken += "instance map size differs\n";
        // Deactivated instances are included because deactivating must not cost an instance its
        // element.
        for (const InstanceChain* chain : {&m_room.m_active, &m_room.m_deactivated})
            for (CInstance* i = chain->first; i; i = i->m_roomNext) {
                // A destroyed instance may still be linked in a chain after it has lost its
                // element, so nothing is demanded of it.
                if (CInstance_IsDestroyed(i))
                    continue;
                // Looking up an id that was never counted gives 0, so an instance without an
                // element is reported as well as one with two.
                if (elementsOfInstance[i->i_id] != 1)
                    broken += "instance " + std::to_string(i->i_id) + " has "
                              + std::to_string(elementsOfInstance[i->i_id]) + " elements\n";
            }
        return broken;
    }
};

} // namespace

// Runs 1500 randomly chosen operations on one room and calls `Invariants` after each. The results
// of single calls are mostly ignored; what counts is that no sequence of calls, including ones
// with missing ids, leaves the lists and maps in disagreement.
TEST_F(LayerRandomRun, ListsAndMapsAgreeAfterEveryCall)
{
    auto* sequence = new CSequence();
    sequence->name = ZyStrDup("seq");
    sequence->length = 10.0f;
    int32_t sequenceIndex = SequenceManager_AddSequence(sequence);
    for (int i = 0; i < 4; i++)
        CLayerManager::AddLayer(&m_room, i * 10, ("named" + std::to_string(i)).c_str());
    // A fixed seed makes each run draw the same numbers, so a reported step can be reached again.
    std::mt19937 random(20261212);
    // Gives 0 to n - 1. `n` must be above zero, since it is used as a divisor.
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    std::vector<double> elements;
    // A third of the picks are by name, from "named0" to "named4", the last of which is not
    // created at the start. The others walk a random number of links.
    auto anyLayer = [&]() -> RValue {
        if (pick(3) == 0)
            return V_String(("named" + std::to_string(pick(5))).c_str());
        // The extra one lets the walk run off the end, which gives the id -7 for a missing layer.
        // It also keeps the argument of `pick` at 1 when the room has no layers.
        int32_t n = pick(m_room.m_layerCount + 1);
        CLayer* layer = m_room.m_layerFirst;
        while (layer && n-- > 0)
            layer = layer->next;
        return V_Real(layer ? layer->id : -7);
    };
    // Destroyed elements are not taken out of the list, so stale ids come up again and the
    // builtins have to cope with them.
    auto anyElement = [&]() { return V_Real(elements.empty() ? -1 : elements[size_t(pick(int(elements.size())))]); };
    auto keep = [&](double id) {
        if (id >= 0)
            elements.push_back(id);
    };
    // Destroy events change the room under the walks that destroy instances: they remove or make layers
    // and elements.
    int32_t destroyEvents = 0;
    AddEvent(m_object, EVENT_DESTROY, 0, 0, {m_object});
    // The event lists are rebuilt after the event is added, so that the object's new destroy event
    // is found when its instances go.
    Object_BuildEventLists();
    SetBody(0, [&](CInstance*, CInstance*) {
        destroyEvents++;
        switch (pick(4)) {
        case 0: Release(Call("layer_destroy", {anyLayer()})); break;
        // Depths from -10 to 40 in steps of ten, so new layers often share a depth with existing
        // ones.
        case 1: Real("layer_create", {V_Real(pick(6) * 10 - 10)}); break;
        case 2: keep(Real("layer_sprite_create", {anyLayer(), V_Real(1), V_Real(2), V_Real(0)})); break;
        default: Release(Call("layer_sprite_destroy", {anyElement()})); break;
        }
    });
    CatchingScope catching; // a missing layer raises in some creators: the run goes on, as scripts would
    // Missed lookups print console lines, and over this many steps they would bury the test's own
    // output.
    testing::internal::CaptureStdout();
    for (int step = 0; step < 1500; step++) {
        int op = pick(14);
        switch (op) {
        // Layer ids stay out of the element list: an element destroy given an instance element's id
        // removes it and leaves the instance with none, which the invariants would flag.
        case 0: Real("layer_create", {V_Real(pick(6) * 10 - 10)}); break;
        case 1: Release(Call("layer_destroy", {anyLayer()})); break;
        case 2: keep(Real("layer_sprite_create", {anyLayer(), V_Real(1), V_Real(2), V_Real(0)})); break;
        case 3: keep(Real("layer_background_create", {anyLayer(), V_Real(0)})); break;
        case 4:
            keep(Real("layer_tile_create",
                      {anyLayer(), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(4), V_Real(4)}));
            break;
        case 5: keep(Real("layer_sequence_create", {anyLayer(), V_Real(0), V_Real(0), V_Real(sequenceIndex)})); break;
        // Either destroy builtin may get an element of another kind, since the ids of all kinds
        // share one list.
        case 6: Release(Call(pick(2) ? "layer_sprite_destroy" : "layer_sequence_destroy", {anyElement()})); break;
        case 7: Release(Call("layer_element_move", {anyElement(), anyLayer()})); break;
        case 8: Release(Call("layer_depth", {anyLayer(), V_Real(pick(8) * 10 - 20)})); break;
        case 9: {
            CInstance* instance = Add(m_object); // on a dynamic layer of its depth
            // Half of the new instances are moved at once, and the others stay on their dynamic
            // layer, so both kinds of layer hold instances.
            if (pick(2))
                Release(Call("layer_add_instance", {anyLayer(), V_Real(instance->i_id)}));
            break;
        }
        case 10: Release(Call("layer_destroy_instances", {anyLayer()})); break;
        case 11: Release(Call(pick(2) ? "instance_deactivate_layer" : "instance_activate_layer", {anyLayer()})); break;
        case 12: Release(Call("layer_get_all_elements", {anyLayer()})); break;
        default: Release(Call("layer_tile_destroy", {anyElement()})); break;
        }
        // No game step runs here to work through these queues. They are emptied after each
        // operation so that they do not grow or keep pointers to instances destroyed later.
        PendingInstanceList_Clear(&Run_PendingDepthChanges);
        PendingInstanceList_Clear(&Run_PendingActivations);
        std::string broken = Invariants();
        if (!broken.empty()) {
            // The capture ends first, so that the failure text is not swallowed with the console
            // lines.
            testing::internal::GetCapturedStdout();
            FAIL() << "after step " << step << " (operation " << op << "):\n" << broken;
        }
    }
    testing::internal::GetCapturedStdout();
    // Guards against an empty success: if the destroy event hardly ever ran, the changes made in
    // the middle of a walk would not have been tested.
    EXPECT_GT(destroyEvents, 20);
    SetBody(0, nullptr); // its captures end with this scope
    EXPECT_GT(m_room.m_elementMap.m_count, 0);
    // The elements go before the sequence, because sequence elements still refer to it by index.
    CLayerManager::CleanRoomLayers(&m_room);
    SequenceManager_RemoveSequence(sequenceIndex);
}
