// General layer builtins: finding and creating layers, instances on layers, layer fields and scripts,
// and the background queries.
#include "layer_builtins_fixture.h"

#include "instance/object.h"
#include "room/layer_script.h"
#include "room/room_setup.h"
#include "room/room_table.h"

namespace {

// Adds no set-up of its own: each test builds its layers directly through CLayerManager, then
// calls the builtins by name and compares their results with the layers and instances it holds
// pointers to.
class LayerGeneral : public LayerBuiltinsFixture {
protected:
    // The instance leaves the room; its element goes with it.
    void Drop(CInstance* instance) { CLayerManager::RemoveInstance(&m_room, instance); }
};

} // namespace

TEST_F(LayerGeneral, FindingAndCreatingLayers)
{
    // Two names that differ only in case, at different depths, plus a layer whose name is a digit.
    // Together they separate lookup by name, by depth and by number.
    CLayer* deep = CLayerManager::AddLayer(&m_room, 100, "Twin");
    CLayer* shallow = CLayerManager::AddLayer(&m_room, 50, "twin");
    CLayer* numbered = CLayerManager::AddLayer(&m_room, 100, "7");
    CLayerManager::AddDynamicLayer(&m_room, 100);
    // Both twins match "TWIN" whatever the case; the one at depth 50 is found before the one at
    // 100.
    EXPECT_EQ(Real("layer_get_id", {V_String("TWIN")}), shallow->id);
    EXPECT_EQ(Real("layer_get_id", {V_Real(7)}), numbered->id); // a number is looked up as its text
    EXPECT_EQ(Real("layer_get_id", {V_String("none")}), -1);
    // The dynamic layer at depth 100 is left out, and the others come in the order they were
    // added.
    EXPECT_EQ(Reals("layer_get_id_at_depth", {V_Real(100)}),
              (std::vector<double>{double(deep->id), double(numbered->id)}));
    // With no layer at that depth the result is still an array, holding the single value -1.
    EXPECT_EQ(Reals("layer_get_id_at_depth", {V_Real(3)}), std::vector<double>{-1});
    EXPECT_EQ(Error("layer_get_id_at_depth", {}), "layer_get_id_at_depth() - takes a single argument");
    {
        // Inside this scope the wrong argument count does not leave the call as an exception: it
        // returns the same one-element array as a depth without layers.
        CatchingScope catching;
        EXPECT_EQ(Reals("layer_get_id_at_depth", {V_Real(1), V_Real(2)}), std::vector<double>{-1});
    }

    // Equal depths: the first added wins.
    CLayerManager::SetLayerDepth(&m_room, shallow, 100, false);
    EXPECT_EQ(Real("layer_get_id", {V_String("twin")}), deep->id);

    // Puts the id counter at a known value, whatever the layers above used up, so that the next
    // layer must get 26.
    CLayerManager::SetHighestLayerId(25);
    LayerManager_ResetLayerIds();
    CLayerManager::SetHighestLayerId(25);
    double made = Real("layer_create", {V_Real(100)});
    EXPECT_EQ(made, 26);
    CLayer* created = CLayerManager::GetLayerFromID(&m_room, 26);
    ASSERT_NE(created, nullptr);
    // A layer made without a name is named after its id in lower-case hexadecimal: 26 is 1a.
    EXPECT_STREQ(created->name, "_layer_1a");
    double named = Real("layer_create", {V_Real(100), V_String("mine")});
    EXPECT_STREQ(CLayerManager::GetLayerFromID(&m_room, int32_t(named))->name, "mine");
    // A new layer goes behind those already at its depth. All of them are at 100 by now, so the
    // named one ends up last, with the layer made just before it directly in front.
    EXPECT_EQ(m_room.m_layerLast->id, named);
    EXPECT_EQ(m_room.m_layerLast->previous, created);
    EXPECT_EQ(Error("layer_create", {}), "layer_create() - must have at least 1 argument");
}

TEST_F(LayerGeneral, MissingLayersAndScripts)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 10, "here");
    std::vector<LayerCase> cases;
    // What happens for an unknown layer differs by builtin. The visible getter prints and gives 0,
    // x gives 0 in silence, depth prints and gives -1, and the script and shader getters give -1
    // in silence. Scripts may depend on each of these.
    cases.push_back({"layer_get_visible", {V_String("gone")}, 0, nullptr,
                     "layer_get_visible() - could not find specified layer in current room\n"});
    cases.push_back({"layer_get_x", {V_String("gone")}, 0});
    cases.push_back({"layer_exists", {V_String("gone")}, 0});
    cases.push_back({"layer_exists", {V_String("HERE")}, 1});
    cases.push_back({"layer_get_depth", {V_String("gone")}, -1, nullptr,
                     "layer_get_depth() - layer not found in current room\n"});
    // A layer can be given by its id as well as by its name.
    cases.push_back({"layer_get_depth", {V_Real(layer->id)}, 10});
    cases.push_back({"layer_get_depth", {}, 0, "layer_get_depth() - wrong number of arguments"});
    cases.push_back({"layer_set_visible", {V_String("gone"), V_Real(1)}, -1, nullptr,
                     "layer_set_visible() - could not find specified layer in current room\n"});
    cases.push_back({"layer_destroy", {V_String("gone")}, -1, nullptr,
                     "layer_destroy() - layer not found in current room\n"});
    cases.push_back({"layer_destroy_instances", {V_String("gone")}, -1, nullptr,
                     "layer_destroy_instances() - can't find specified layer\n"});
    cases.push_back({"layer_destroy_instances", {}, 0, "layer_destroy_instances() - takes one argument"});
    cases.push_back({"layer_has_instance", {V_String("gone"), V_Real(1)}, -1, nullptr,
                     "layer_has_instance() - could not find specified layer in current room\n"});
    // Unlike its neighbours, which print and return -1, this builtin raises an error for an
    // unknown layer.
    cases.push_back({"layer_add_instance", {V_String("gone"), V_Real(1)}, 0,
                     "layer_add_instance() - could not find specified layer in current room"});
    cases.push_back({"layer_get_script_begin", {V_String("gone")}, -1});
    cases.push_back({"layer_get_shader", {V_String("gone")}, -1});
    // Setters return -1 on success too, so each is followed by its getter to show that the value
    // was stored.
    cases.push_back({"layer_x", {V_String("here"), V_Real(2.5)}, -1});
    cases.push_back({"layer_get_x", {V_String("here")}, 2.5});
    cases.push_back({"layer_vspeed", {V_String("here"), V_Real(-3)}, -1});
    cases.push_back({"layer_get_vspeed", {V_Real(layer->id)}, -3});
    cases.push_back({"layer_shader", {V_String("here"), V_Real(4)}, -1});
    cases.push_back({"layer_get_shader", {V_String("here")}, 4});
    cases.push_back({"layer_set_visible", {V_String("here"), V_Real(0)}, -1});
    cases.push_back({"layer_get_visible", {V_String("here")}, 0});
    cases.push_back({"layer_x", {V_String("here")}, 0, "layer_x() - wrong number of arguments"});
    cases.push_back({"layer_script_begin", {V_String("here"), V_Real(-1)}, -1});
    // A text is refused as a script reference. It comes after the case that stores -1, so the
    // check on beginScript below also shows that the refused call left the stored value alone.
    cases.push_back({"layer_script_begin", {V_String("here"), V_String("script")}, 0,
                     "layer_script_begin :: invalid script reference"});
    cases.push_back({"layer_script_end", {V_String("here"), V_String("script")}, 0,
                     "layer_script_end :: invalid script reference"});
    Check(cases);
    EXPECT_EQ(CLayerManager::LayerScriptInstance(), nullptr); // -1 needs no instance
    EXPECT_EQ(layer->beginScript.real, -1.0);

    // This test defines no script 3: storing the reference is enough to have the instance made.
    Release(Call("layer_script_end", {V_String("here"), V_Real(3)}));
    EXPECT_NE(CLayerManager::LayerScriptInstance(), nullptr);
    RValue copy = Call("layer_get_script_end", {V_String("here")});
    EXPECT_EQ(RValue_Kind(&copy), VALUE_REAL);
    EXPECT_EQ(copy.real, 3.0);
    Release(copy);
    // Dropped here, and again after each row below, so that an instance left from an earlier call
    // cannot pass for a new one.
    CLayerManager::DropLayerScriptInstance();

    // The instance is made for what the drawing will run: the value's whole-number part, 0 or more.
    struct Store {
        double value;
        bool instance;
    };
    // The fraction is cut off towards zero before the sign is tested: -0.5 becomes 0 and needs an
    // instance, -2.5 becomes -2 and does not, and 2.7 becomes 2 and does.
    const Store stores[] = {{-1.0, false}, {-2.5, false}, {-0.5, true}, {0.0, true}, {2.7, true}};
    for (const Store& store : stores) {
        Release(Call("layer_script_begin", {V_String("here"), V_Real(store.value)}));
        EXPECT_EQ(CLayerManager::LayerScriptInstance() != nullptr, store.instance) << store.value;
        CLayerManager::DropLayerScriptInstance();
    }
}

TEST_F(LayerGeneral, InstancesOnLayers)
{
    int32_t child = Object_Add("child");
    // Makes "child" a descendant of the fixture's object, while "stranger" stays unrelated to it.
    Object_Data(child)->m_parentIndex = m_object;
    int32_t stranger = Object_Add("stranger");
    CLayer* home = CLayerManager::AddLayer(&m_room, 10, "home");
    CLayer* away = CLayerManager::AddLayer(&m_room, 40, "away");
    CInstance* kid = OnLayer(home, child);
    CInstance* other = OnLayer(away, stranger);

    // An object index matches its children; an instance elsewhere gives -1, not 0.
    std::vector<LayerCase> cases;
    // The layer holds only an instance of the child, so this match comes through the parent link.
    cases.push_back({"layer_has_instance", {V_String("home"), V_Real(m_object)}, 1});
    cases.push_back({"layer_has_instance", {V_String("home"), V_Real(stranger)}, -1});
    // A number this large is taken as an instance id, not an object index, and no instance has it:
    // that is printed. The stranger case above prints nothing.
    cases.push_back({"layer_has_instance", {V_String("home"), V_Real(123456)}, -1, nullptr,
                     "layer_has_instance() - could not find specified instance\n"});
    // The same kind of failure raises an error when adding, where layer_has_instance only prints.
    cases.push_back({"layer_add_instance", {V_String("home"), V_Real(987654)}, 0,
                     "layer_add_instance() - could not find specified instance"});
    Check(cases);
    // Ids above 99999 name instances: both are placed again under new ids.
    Drop(kid), Drop(other);
    // The instances were taken off their layers first because a layer element keeps its own copy
    // of the instance id; one left in place would still hold the old number.
    kid->SetId(100200, true);
    other->SetId(100201, true);
    CLayerManager::AddInstanceToLayer(&m_room, home, kid);
    CLayerManager::AddInstanceToLayer(&m_room, away, other);
    EXPECT_EQ(Real("layer_has_instance", {V_String("home"), V_Real(100200)}), 1);
    EXPECT_EQ(Real("layer_has_instance", {V_String("home"), V_Real(100201)}), -1);

    // Moving takes the new layer's depth.
    Release(Call("layer_add_instance", {V_String("home"), V_Real(100201)}));
    // The instance came from depth 40 and now has the layer and depth of "home". "away" is an
    // ordinary layer, so it stays in the room with nothing on it.
    EXPECT_EQ(other->i_layer, home->id);
    EXPECT_EQ(other->i_depth, 10.0f);
    EXPECT_EQ(away->count, 0);
    EXPECT_EQ(home->count, 2);
    Drop(kid), Drop(other);
}

TEST_F(LayerGeneral, AddInstanceOnARoomThatIsNotRunning)
{
    int32_t index = Room_Add();
    CRoom* stored = Room_Data(index);
    CLayer* layer = CLayerManager::AddLayer(stored, 0, "later");
    CLayer* other = CLayerManager::AddLayer(stored, 5, "other");
    CInstance* live = Add(m_object); // lives in the running room under the same id
    // Snapshot of the live instance's flags. Comparing it after the calls shows that work on the
    // stored room did not reach the instance that has the same id in the running room.
    uint32_t flags = live->m_instanceFlags;
    Layer_SetTargetRoomIndex(index);
    // In a stored room only the id is recorded: the element's instance pointer stays null,
    // although an instance with that id is alive elsewhere.
    Release(Call("layer_add_instance", {V_String("later"), V_Real(live->i_id)}));
    ASSERT_EQ(layer->count, 1);
    auto* element = static_cast<CLayerInstanceElement*>(layer->first);
    EXPECT_EQ(element->instanceId, live->i_id);
    EXPECT_EQ(element->instance, nullptr);
    // A second add moves the stored element; the live instance is not touched.
    Release(Call("layer_add_instance", {V_String("other"), V_Real(live->i_id)}));
    EXPECT_EQ(layer->count, 0);
    EXPECT_EQ(other->count, 1);
    EXPECT_EQ(live->m_instanceFlags, flags);
    EXPECT_EQ(Reals("layer_get_all_elements", {V_String("other")}), std::vector<double>{double(other->first->id)});
    // Taken off a dynamic layer, the element leaves it empty and the layer goes.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(stored, 7);
    // Kept because the layer disappears when its element moves away, and its pointer must not be
    // used after that.
    int32_t dynamicId = dynamic->id;
    // The dynamic layer is given by id, and the element moves over from "other", whose count falls
    // to 0.
    Release(Call("layer_add_instance", {V_Real(dynamicId), V_Real(live->i_id)}));
    EXPECT_EQ(other->count, 0);
    ASSERT_EQ(dynamic->count, 1);
    Release(Call("layer_add_instance", {V_String("later"), V_Real(live->i_id)}));
    EXPECT_EQ(CLayerManager::GetLayerFromID(stored, dynamicId), nullptr);
    EXPECT_EQ(layer->count, 1);
    EXPECT_EQ(live->m_instanceFlags, flags);
    // Asked to take it off a layer it is not on, the manager says so and leaves it.
    testing::internal::CaptureStdout();
    // The element is on "later" at this point, so asking for its removal from "other" is a
    // mismatch. The message names the instance and the layer, and the element keeps its place.
    CLayerManager::RemoveInstanceIdFromLayer(stored, other, live->i_id);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Layer system integrity compromised, instance "
                                                       + std::to_string(live->i_id) + " not on layer "
                                                       + std::to_string(other->id) + "\n");
    EXPECT_EQ(layer->count, 1);
    // Back to the running room before the stored one is freed.
    Layer_SetTargetRoomIndex(-1);
    Room_Free();
}

TEST_F(LayerGeneral, DestroyingLayersAndTheirInstances)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 10, "doomed");
    CInstance* a = OnLayer(layer);
    CInstance* b = OnLayer(layer);
    // The sprite and the tile are added after the instances and so stand in front of them: tile,
    // sprite, b, a.
    CLayerSpriteElement* sprite = CLayerManager::NewSpriteElement();
    CLayerManager::AddElement(&m_room, layer, sprite, true);
    CLayerTileElement* tile = CLayerManager::NewTileElement();
    CLayerManager::AddElement(&m_room, layer, tile, true);
    Release(Call("layer_destroy_instances", {V_String("doomed")}));
    EXPECT_TRUE(CInstance_IsDestroyed(a));
    EXPECT_TRUE(CInstance_IsDestroyed(b));
    // Only the instances went. The other two elements keep their order, and the sprite, once in
    // the middle, is now last, so the links were mended at the back end.
    EXPECT_EQ(layer->count, 2);
    EXPECT_EQ(layer->first, tile);
    EXPECT_EQ(layer->last, sprite);

    // An emptied dynamic layer stays.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(&m_room, 20);
    CInstance* c = OnLayer(dynamic);
    int32_t dynamicId = dynamic->id;
    Release(Call("layer_destroy_instances", {V_Real(dynamicId)}));
    EXPECT_TRUE(CInstance_IsDestroyed(c));
    EXPECT_NE(CLayerManager::GetLayerFromID(&m_room, dynamicId), nullptr);

    CLayer* whole = CLayerManager::AddLayer(&m_room, 30, "whole");
    CInstance* d = OnLayer(whole);
    CInstance* asleep = OnLayer(whole);
    // A deactivated instance must be destroyed with its layer as well, so the builtin cannot rely
    // on a walk over active instances.
    asleep->SetDeactivated(true);
    // Saved before the call, since the layer cannot be read once it is destroyed.
    int32_t wholeId = whole->id;
    Release(Call("layer_destroy", {V_String("whole")}));
    EXPECT_TRUE(CInstance_IsDestroyed(d));
    EXPECT_TRUE(CInstance_IsDestroyed(asleep)); // out of the iterators' reach, still on the layer
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, wholeId), nullptr);
    EXPECT_EQ(Real("layer_exists", {V_Real(wholeId)}), 0);
}

TEST_F(LayerGeneral, BackgroundQueries)
{
    // The layer is "Sky" and its element "sky", so the queries below also cover matching without
    // regard to case.
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "Sky");
    CLayerBackgroundElement* background = CLayerManager::NewBackgroundElement();
    background->name = "sky"; // as read from the game data: the layer's name, in the image
    CLayerManager::AddElement(&m_room, layer, background, true);
    CLayer* instances = CLayerManager::AddLayer(&m_room, 5, "Instances");
    OnLayer(instances);
    EXPECT_EQ(Real("layer_background_get_id", {V_String("sky")}), background->id);
    // This layer holds an instance and no background. Asking for an id then gives -1, while the
    // exists query gives 0 for a background that is on another layer.
    EXPECT_EQ(Real("layer_background_get_id", {V_String("instances")}), -1);
    EXPECT_EQ(Real("layer_background_exists", {V_String("sky"), V_Real(background->id)}), 1);
    EXPECT_EQ(Real("layer_background_exists", {V_String("instances"), V_Real(background->id)}), 0);
    // The name is a string literal, so it is cleared before TearDown cleans up the element.
    background->name = nullptr;
    // The instance pointer was not kept when it was placed, so it is fetched from the layer's
    // first element, the only one there.
    CLayerManager::RemoveInstance(&m_room, static_cast<CLayerInstanceElement*>(instances->first)->instance);
}
