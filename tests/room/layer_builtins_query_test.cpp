// The layer family's registration, and the layer queries: target room, lists, names, depths, element
// moves, the forced draw depth and the instance of an instance element.
#include "layer_builtins_fixture.h"

#include "room/layer_manager.h"
#include "room/room_table.h"
#include "runner/pending_instances.h"
#include "support/builtin_calls.h"

namespace {

// One expected row of the builtin table: the script-visible name and the argument count it must be
// registered with. The same pair is compared against the `name` and `argCount` of the row at the
// same index in `g_BuiltinFunctions`.
struct Row {
    const char* name;
    int32_t count;
};

// The family in its registration order, group by group; the tilemap group is registered elsewhere.
const std::vector<std::vector<Row>> FAMILY = {
    {{"layer_get_id", 1},         {"layer_get_id_at_depth", 1},  {"layer_get_depth", 1},
     {"layer_create", 2},         {"layer_destroy", 1},          {"layer_destroy_instances", 1},
     {"layer_add_instance", 2},   {"layer_has_instance", 2},     {"layer_set_visible", 2},
     {"layer_get_visible", 1},    {"layer_exists", 1},           {"layer_x", 2},
     {"layer_y", 2},              {"layer_get_x", 1},            {"layer_get_y", 1},
     {"layer_hspeed", 2},         {"layer_vspeed", 2},           {"layer_get_hspeed", 1},
     {"layer_get_vspeed", 1},     {"layer_script_begin", 2},     {"layer_script_end", 2},
     {"layer_shader", 2},         {"layer_get_script_begin", 1}, {"layer_get_script_end", 1},
     {"layer_get_shader", 1}},
    {{"layer_set_target_room", 1}, {"layer_get_target_room", 0}, {"layer_reset_target_room", 0},
     {"layer_get_all", 0},         {"layer_get_all_elements", 1}, {"layer_get_name", 1},
     {"layer_depth", 2},           {"layer_get_element_layer", 1}, {"layer_get_element_type", 1},
     {"layer_element_move", 2},    {"layer_force_draw_depth", 2}, {"layer_is_draw_depth_forced", 0},
     {"layer_get_forced_depth", 0}},
    {{"layer_background_get_id", 1}, {"layer_background_exists", 2}},
    {{"layer_background_create", 2},     {"layer_background_destroy", 1},     {"layer_background_visible", 2},
     {"layer_background_htiled", 2},     {"layer_background_vtiled", 2},      {"layer_background_xscale", 2},
     {"layer_background_yscale", 2},     {"layer_background_stretch", 2},     {"layer_background_blend", 2},
     {"layer_background_alpha", 2},      {"layer_background_index", 2},       {"layer_background_speed", 2},
     {"layer_background_sprite", 2},     {"layer_background_change", 2},      {"layer_background_get_visible", 1},
     {"layer_background_get_sprite", 1}, {"layer_background_get_htiled", 1},  {"layer_background_get_vtiled", 1},
     {"layer_background_get_xscale", 1}, {"layer_background_get_yscale", 1},  {"layer_background_get_stretch", 1},
     {"layer_background_get_blend", 1},  {"layer_background_get_alpha", 1},   {"layer_background_get_index", 1},
     {"layer_background_get_speed", 1}},
    {{"layer_sprite_get_id", 2},     {"layer_sprite_exists", 2},     {"layer_sprite_create", 4},
     {"layer_sprite_destroy", 1},    {"layer_sprite_change", 2},     {"layer_sprite_index", 2},
     {"layer_sprite_speed", 2},      {"layer_sprite_xscale", 2},     {"layer_sprite_yscale", 2},
     {"layer_sprite_angle", 2},      {"layer_sprite_blend", 2},      {"layer_sprite_alpha", 2},
     {"layer_sprite_x", 2},          {"layer_sprite_y", 2},          {"layer_sprite_get_sprite", 1},
     {"layer_sprite_get_index", 1},  {"layer_sprite_get_speed", 1},  {"layer_sprite_get_xscale", 1},
     {"layer_sprite_get_yscale", 1}, {"layer_sprite_get_angle", 1},  {"layer_sprite_get_blend", 1},
     {"layer_sprite_get_alpha", 1},  {"layer_sprite_get_x", 1},      {"layer_sprite_get_y", 1},
     {"instance_activate_layer", 1}, {"instance_deactivate_layer", 1}},
    {{"layer_tilemap_get_id", 1}, {"layer_tilemap_exists", 2}, {"layer_tilemap_create", 6},
     {"layer_tilemap_destroy", 1}, {"tilemap_tileset", 2}, {"tilemap_x", 2}, {"tilemap_y", 2}, {"tilemap_set", 4},
     {"tilemap_set_at_pixel", 4}, {"tileset_get_texture", 1}, {"tileset_get_uvs", 1}, {"tileset_get_name", 1},
     {"tilemap_get_tileset", 1}, {"tilemap_get_tile_width", 1}, {"tilemap_get_tile_height", 1},
     {"tilemap_get_width", 1}, {"tilemap_get_height", 1}, {"tilemap_set_width", 2}, {"tilemap_set_height", 2},
     {"tilemap_get_x", 1}, {"tilemap_get_y", 1}, {"tilemap_get", 3}, {"tilemap_get_at_pixel", 3},
     {"tilemap_get_cell_x_at_pixel", 3}, {"tilemap_get_cell_y_at_pixel", 3}, {"tilemap_clear", 2},
     {"draw_tilemap", 3}, {"draw_tile", 5}, {"tilemap_set_global_mask", 1}, {"tilemap_get_global_mask", 0},
     {"tilemap_set_mask", 2}, {"tilemap_get_mask", 1}, {"tilemap_get_frame", 1}, {"tile_set_empty", 1},
     {"tile_set_index", 2}, {"tile_set_flip", 2}, {"tile_set_mirror", 2}, {"tile_set_rotate", 2},
     {"tile_get_empty", 1}, {"tile_get_index", 1}, {"tile_get_flip", 1}, {"tile_get_mirror", 1},
     {"tile_get_rotate", 1}},
    {{"layer_tile_exists", 2},      {"layer_tile_create", 8},      {"layer_tile_destroy", 1},
     {"layer_tile_change", 2},      {"layer_tile_xscale", 2},      {"layer_tile_yscale", 2},
     {"layer_tile_blend", 2},       {"layer_tile_alpha", 2},       {"layer_tile_x", 2},
     {"layer_tile_y", 2},           {"layer_tile_region", 5},      {"layer_tile_visible", 2},
     {"layer_tile_get_sprite", 1},  {"layer_tile_get_xscale", 1},  {"layer_tile_get_yscale", 1},
     {"layer_tile_get_blend", 1},   {"layer_tile_get_alpha", 1},   {"layer_tile_get_x", 1},
     {"layer_tile_get_y", 1},       {"layer_tile_get_region", 1},  {"layer_tile_get_visible", 1}},
    {{"layer_instance_get_instance", 1}},
    {{"layer_sequence_create", 4},        {"layer_sequence_destroy", 1},       {"layer_sequence_exists", 2},
     {"layer_sequence_x", 2},             {"layer_sequence_y", 2},             {"layer_sequence_angle", 2},
     {"layer_sequence_xscale", 2},        {"layer_sequence_yscale", 2},        {"layer_sequence_headpos", 2},
     {"layer_sequence_headdir", 2},       {"layer_sequence_pause", 1},         {"layer_sequence_play", 1},
     {"layer_sequence_speedscale", 2},    {"layer_sequence_get_x", 1},         {"layer_sequence_get_y", 1},
     {"layer_sequence_get_angle", 1},     {"layer_sequence_get_xscale", 1},    {"layer_sequence_get_yscale", 1},
     {"layer_sequence_get_headpos", 1},   {"layer_sequence_get_headdir", 1},   {"layer_sequence_get_sequence", 1},
     {"layer_sequence_get_instance", 1},  {"layer_sequence_is_paused", 1},     {"layer_sequence_is_finished", 1},
     {"layer_sequence_get_speedscale", 1}, {"layer_sequence_get_length", 1},   {"sequence_instance_exists", 1}},
};

using LayerQueries = LayerBuiltinsFixture;

} // namespace

// Flattens the groups of `FAMILY` into one list and compares it with the registered table index by
// index, so both the order and the counts are pinned. Adding a builtin means changing its group
// here and the matching entry in the list of group sizes below.
TEST_F(LayerQueries, RegistersTheFamilyInGroupOrder)
{
    std::vector<size_t> sizes;
    std::vector<Row> rows;
    for (const auto& group : FAMILY) {
        sizes.push_back(group.size());
        rows.insert(rows.end(), group.begin(), group.end());
    }
    // The sizes add up to 183 rows. Checking them apart from the names shows which group grew or
    // shrank before the row comparison starts.
    EXPECT_EQ(sizes, (std::vector<size_t>{25, 13, 2, 25, 26, 43, 21, 1, 27}));
    // A fatal check, because the loop below indexes the registered table by the size of the
    // expected list. With fewer rows registered it would read entries that do not belong to the
    // family.
    ASSERT_EQ(Code_Function_Count(), int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); i++) {
        // The index is printed on a mismatch. One inserted or missing row shifts everything after
        // it, so the first index reported is the place to look.
        EXPECT_STREQ(g_BuiltinFunctions.rows[i].name, rows[i].name) << i;
        EXPECT_EQ(g_BuiltinFunctions.rows[i].argCount, rows[i].count) << rows[i].name;
    }
}

// Covers two pieces of state that outlive a single call: the target room index, which redirects
// layer lookups, and the forced draw depth with its on/off flag. Both are read before anything
// sets them, so the test also pins their starting values.
TEST_F(LayerQueries, TargetRoomAndForcedDepth)
{
    // -1 stands for no target room. The reset call further down has to bring back this same value.
    EXPECT_EQ(Real("layer_get_target_room", {}), -1);
    EXPECT_EQ(Real("layer_is_draw_depth_forced", {}), 0);
    EXPECT_EQ(Real("layer_get_forced_depth", {}), 0);
    CLayer* here = CLayerManager::AddLayer(&m_room, 0, "here");

    // A target naming no room: the queries stay on the running room, the index is kept.
    RValue kept = Call("layer_set_target_room", {V_Real(4000)});
    // The setter has no return value of its own: the result slot must come back as the call found
    // it.
    EXPECT_TRUE(Builtin_Unwritten(kept));
    EXPECT_EQ(Real("layer_get_target_room", {}), 4000);
    // The layer was added as "here" and is asked for as "HERE", so this also shows that layer
    // names match without regard to case.
    EXPECT_EQ(Real("layer_get_id", {V_String("HERE")}), here->id);
    Release(Call("layer_reset_target_room", {}));
    EXPECT_EQ(Real("layer_get_target_room", {}), -1);

    // One call and what it must leave behind: `force` and `depth` are the arguments, `forced` and
    // `stored` are what the two getters must report afterwards.
    struct Depth {
        RValue force, depth;
        double forced, stored;
    };
    // Depths are cut to whole numbers towards zero and held within -16000 to 16000: 20000 is
    // stored as 16000, -1.7 as -1 rather than -2, and -99999 as -16000. The last row also shows
    // that switching the forcing off still stores the depth given with it.
    for (Depth d : {Depth{V_Real(1), V_Real(20000), 1, 16000}, Depth{V_Bool(true), V_Real(-1.7), 1, -1},
                    Depth{V_Real(0), V_Real(-99999), 0, -16000}}) {
        Release(Call("layer_force_draw_depth", {d.force, d.depth}));
        EXPECT_EQ(Real("layer_is_draw_depth_forced", {}), d.forced);
        EXPECT_EQ(Real("layer_get_forced_depth", {}), d.stored);
        // The engine-side getter must agree with the script getter. The expected values are small
        // whole numbers, so the conversion to float is exact.
        EXPECT_EQ(Layer_GetForcedDepth(), float(d.stored));
    }
}

// Builds one layer holding a sprite and an instance, then asks for it by name, by id and through
// its elements, and finally moves the elements to another layer. The steps share one room, so the
// counts and positions near the end depend on what was added here.
TEST_F(LayerQueries, ListsNamesAndElements)
{
    CLayer* named = CLayerManager::AddLayer(&m_room, 10, "Named");
    // Its depth of 5 would put it ahead of both other layers in the list, so its absence from the
    // result of `layer_get_all` shows that dynamic layers are left out on purpose and not merely
    // sorted elsewhere.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(&m_room, 5);
    CLayer* unnamed = CLayerManager::AddLayer(&m_room, 20, nullptr);
    CLayerSpriteElement* sprite = CLayerManager::NewSpriteElement();
    CLayerManager::AddElement(&m_room, named, sprite, true);
    // Added after the sprite, yet its element becomes the first on the layer: instance elements
    // stand before the other kinds. The expected element list below relies on that.
    CInstance* instance = OnLayer(named);
    // The ids come in depth order, 10 before 20.
    EXPECT_EQ(Reals("layer_get_all", {}), (std::vector<double>{double(named->id), double(unnamed->id)}));
    EXPECT_EQ(Reals("layer_get_all_elements", {V_String("named")}),
              (std::vector<double>{double(named->first->id), double(sprite->id)}));
    RValue name = Call("layer_get_name", {V_String("NAMED")});
    EXPECT_EQ(V_Text(name), "Named");
    // A returned string belongs to the caller, so it is released before `name` is used again for
    // the next result.
    Release(name);
    name = Call("layer_get_name", {V_Real(unnamed->id)});
    // A layer created with a null name still answers with a string value, so scripts can tell it
    // from the -1 given for a layer that is not found.
    EXPECT_EQ(RValue_Kind(&name), VALUE_STRING);
    EXPECT_EQ(V_Text(name), "");
    Release(name);

    // This is the id of the element that holds the instance, not the instance's own id.
    // `layer_instance_get_instance` translates the first into the second.
    int32_t instanceElement = named->first->id;
    int32_t missing = 99999;
    std::string element = std::to_string(missing);
    // Each case lists the builtin, its arguments, the expected result, the error it raises, if
    // any, and the console line it prints, if any. A null error followed by a text means the call
    // only prints and returns.
    std::vector<LayerCase> cases;
    // Two kinds of failure are kept apart from here on: a wrong number of arguments raises an
    // error, while a layer or element that cannot be found gives -1 and lets the script go on.
    cases.push_back({"layer_get_all", {V_Real(1)}, 0, "layer_get_all() - doesn't take any arguments"});
    cases.push_back({"layer_get_all_elements", {}, 0, "layer_get_all_elements() - takes one argument"});
    cases.push_back({"layer_get_all_elements", {V_String("nope")}, -1, nullptr,
                     "layer_get_all_elements() - can't find specified layer\n"});
    cases.push_back({"layer_get_name", {V_String("nope")}, -1});
    cases.push_back({"layer_get_name", {}, 0, "layer_get_name() - takes a layer name or ID"});
    cases.push_back({"layer_get_element_layer", {V_Real(sprite->id)}, double(named->id)});
    cases.push_back({"layer_get_element_layer", {V_Real(missing)}, -1, nullptr,
                     "layer_get_element_layer() - can't find specified element\n"});
    cases.push_back({"layer_get_element_layer", {}, 0, "layer_get_element_layer() - takes a single parameter"});
    // The type numbers seen by scripts: 4 for a sprite element and, in the next case, 2 for an
    // instance element.
    cases.push_back({"layer_get_element_type", {V_Real(sprite->id)}, 4});
    cases.push_back({"layer_get_element_type", {V_Real(instanceElement)}, 2});
    cases.push_back({"layer_get_element_type", {V_Real(missing)}, -1, nullptr,
                     "layer_get_element_type() - can't find specified element\n"});
    cases.push_back({"layer_get_element_type", {V_Real(1), V_Real(2)}, 0,
                     "layer_get_element_type() - takes a single parameter"});
    cases.push_back({"layer_instance_get_instance", {V_Real(instanceElement)}, double(instance->i_id)});
    // An element that exists but holds no instance gives -4, not the -1 used for failed lookups
    // elsewhere in this list.
    cases.push_back({"layer_instance_get_instance", {V_Real(sprite->id)}, -4});
    cases.push_back(
        {"layer_instance_get_instance", {}, 0, "layer_instance_get_instance() - wrong number of arguments"});
    cases.push_back({"layer_element_move", {V_Real(missing), V_Real(named->id)}, -1, nullptr,
                     "layer_element_move() - can't find specified element\n"});
    // The element is real this time and only the target layer is missing, so the message must name
    // the layer.
    cases.push_back({"layer_element_move", {V_Real(sprite->id), V_Real(-50)}, -1, nullptr,
                     "layer_element_move() - can't find target layer\n"});
    cases.push_back({"layer_element_move", {V_Real(1)}, 0, "layer_element_move() - takes two parameters"});
    // Unlike `layer_get_name` or `layer_depth`, the move takes its layer by number only. A name
    // raises a type error even though a layer called "Named" exists.
    cases.push_back({"layer_element_move", {V_Real(sprite->id), V_String("Named")}, 0,
                     "layer_element_move argument 2 incorrect type (string) expecting a Number (ZyGI32)"});
    cases.push_back({"layer_depth", {V_String("nope"), V_Real(3)}, -1, nullptr,
                     "layer_depth() - can't find specified layer\n"});
    cases.push_back({"layer_depth", {V_Real(1)}, 0, "layer_depth() - wrong number of parameters"});
    Check(cases);

    // A miss keeps the element cache on its last element.
    CLayerManager::GetElementFromID(&m_room, sprite->id);
    // The lookup just before has put the sprite in the cache. A failed lookup must not overwrite
    // it, neither with null nor with another element.
    Release(Call("layer_get_element_type", {V_Real(missing)}));
    EXPECT_EQ(m_room.m_elementCache, sprite);

    // Without any room the lookups say so first.
    g_RunRoom = nullptr;
    // The ids used here are valid in `m_room`, so the only thing that can fail is the missing
    // room. With none to search, `layer_get_all` answers -1 instead of an array.
    std::vector<LayerCase> roomless;
    roomless.push_back({"layer_get_element_type", {V_Real(sprite->id)}, -1, nullptr,
                        "layer_get_element_type() - room is invalid\n"});
    roomless.push_back({"layer_element_move", {V_Real(sprite->id), V_Real(named->id)}, -1, nullptr,
                        "layer_element_move() - room is invalid\n"});
    roomless.push_back({"layer_get_all", {}, -1});
    Check(roomless);
    // Put back before the move tests, because the builtins find their layers and elements through
    // the running room.
    g_RunRoom = &m_room;

    // Moving: onto the layer it is on changes nothing; onto another it goes after the active instances.
    CLayer* target = CLayerManager::AddLayer(&m_room, 30, "target");
    // Gives the target an active instance of its own. On an empty layer the sprite would come
    // first whatever the rule, and the check of its position would prove nothing.
    CInstance* resident = OnLayer(target);
    Release(Call("layer_element_move", {V_Real(sprite->id), V_Real(named->id)}));
    // Still the instance and the sprite: the element is neither dropped nor linked a second time.
    EXPECT_EQ(named->count, 2);
    Release(Call("layer_element_move", {V_Real(sprite->id), V_Real(target->id)}));
    EXPECT_EQ(sprite->layer, target);
    EXPECT_EQ(target->first->next, sprite);
    EXPECT_EQ(named->count, 1);
    // Moving an instance element also moves the instance: `i_layer` follows to the new layer. Its
    // element goes to the very front, ahead of the resident's, unlike the sprite, which was placed
    // behind it.
    Release(Call("layer_element_move", {V_Real(instanceElement), V_Real(target->id)}));
    EXPECT_EQ(instance->i_layer, target->id);
    EXPECT_EQ(target->first->id, instanceElement);
    CLayerManager::RemoveInstance(&m_room, instance);
    CLayerManager::RemoveInstance(&m_room, resident);
    (void)dynamic;
}

// Changes a layer's depth up and down between neighbours and checks two effects: where the layer
// lands in the room's list, and that its instances are queued for a depth change without
// duplicates.
TEST_F(LayerQueries, LayerDepthReordersAndQueuesInstancesOnce)
{
    CLayer* a = CLayerManager::AddLayer(&m_room, 10, "a");
    CLayer* b = CLayerManager::AddLayer(&m_room, 20, "b");
    CLayer* c = CLayerManager::AddLayer(&m_room, 30, "c");
    // Shares depth 20 with `b` and is added later, so it starts right behind it. The starting
    // order is a, b, moved, c.
    CLayer* moved = CLayerManager::AddLayer(&m_room, 20, "moved");
    CInstance* one = OnLayer(moved);
    CInstance* two = OnLayer(moved);
    // Reads the order from the room's links on each call, so every check sees the list as it is at
    // that moment.
    auto order = [&] {
        std::vector<const CLayer*> list;
        for (const CLayer* l = m_room.m_layerFirst; l; l = l->next)
            list.push_back(l);
        return list;
    };
    // The same depth: nothing moves and nothing is queued.
    Release(Call("layer_depth", {V_String("moved"), V_Real(20)}));
    EXPECT_EQ(order(), (std::vector<const CLayer*>{a, b, moved, c}));
    // With the depth unchanged there is nothing for the instances to follow, so the queue must
    // stay empty.
    EXPECT_EQ(Run_PendingDepthChanges.count, 0);
    // Lower: before that depth's layers. Higher: after them.
    Release(Call("layer_depth", {V_String("moved"), V_Real(10)}));
    // 10 is also the depth of `a`. Coming from 20 the layer is going down, so it lands in front of
    // `a`.
    EXPECT_EQ(order(), (std::vector<const CLayer*>{moved, a, b, c}));
    Release(Call("layer_depth", {V_Real(moved->id), V_Real(30)}));
    // 30 is also the depth of `c`. Coming from 10 the layer is going up, so it lands behind `c`.
    EXPECT_EQ(order(), (std::vector<const CLayer*>{a, b, c, moved}));
    // The instances carry the new depth as soon as the call returns; the queue only records that
    // they changed.
    EXPECT_EQ(one->i_depth, 30.0f);
    EXPECT_EQ(two->i_depth, 30.0f);
    // Two changes of depth touched two instances each, which would make four entries. Each
    // instance is queued once, so there are two.
    EXPECT_EQ(Run_PendingDepthChanges.count, 2);
    EXPECT_TRUE(PendingInstanceList_Holds(&Run_PendingDepthChanges, one));
    // The queue is shared state that outlives this test, so the entries are dropped before the
    // instances leave their layer.
    PendingInstanceList_Clear(&Run_PendingDepthChanges);
    CLayerManager::RemoveInstance(&m_room, one);
    CLayerManager::RemoveInstance(&m_room, two);
}
