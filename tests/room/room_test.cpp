// The running room: instances joining and leaving its lists, their object's lists and the id map, and
// layers with the instances placed on them.
#include "instance/room_entry.h"
#include "room/room_operations.h"
#include "support/room_fixture.h"

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "instance/collision_tree.h"
#include "instance/instance_chain.h"
#include "instance/object.h"
#include "room/layer_manager.h"
#include "support/scoped_room.h"

namespace {

// Fixture for tests on one running room, the inherited m_room, with one fresh object in m_object
// for the instances to be made from. The helpers walk the room's chains, the object's node list
// and a layer's elements directly, so a test can compare a whole order instead of asking about
// single members. Instances a test takes out of the room go into m_detached, because leaving the
// room does not free them.
class Room : public RoomFixture {
protected:
    // The index returned by Object_Add is kept because the tests need it both to create instances
    // and to look up the object's data.
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_object = Object_Add("thing");
    }
    bool InObjectList(const CInstance* instance) const
    {
        // The object keeps its own list of nodes, apart from the room's chains, so membership here
        // can differ from membership in the room. The match is by pointer, not by id.
        for (CObjectInstanceNode* n = Object_Data(m_object)->m_instances.first; n; n = n->next)
            if (n->instance == instance)
                return true;
        return false;
    }
    void TearDown() override
    {
        // The loop ends because Room_DeleteInstance unlinks the head, so first moves on every time
        // round. It must run before the base teardown, while m_room is still usable, and each
        // instance is handed to m_detached once no room list holds it.
        while (CInstance* instance = m_room.m_deactivated.first) {
            Room_DeleteInstance(&m_room, instance);
            m_detached.push_back(instance);
        }
        RoomFixture::TearDown();
        // These are globals that outlive the fixture. A test that turned the new format on, or
        // left marks uncounted, would otherwise change how the next test creates or removes
        // instances.
        GameData_NewFormat = false;
        g_MarkedInstanceCount = 0;
    }
    // Works for the active and the deactivated chain alike, since both are linked through
    // m_roomNext. An instance has one such link, so it can be in just one of the two at a time.
    std::vector<CInstance*> Chain(const InstanceChain& chain) const
    {
        std::vector<CInstance*> out;
        for (CInstance* i = chain.first; i; i = i->m_roomNext)
            out.push_back(i);
        // Checks the stored count against the links on each call, so an unlink that forgets the
        // count fails here. It is an EXPECT, so the collected list is still returned and compared.
        EXPECT_EQ(static_cast<int32_t>(out.size()), chain.count);
        return out;
    }
    // Keeps the list order from head to tail, which lets the activation test check which element
    // is at the front and which at the back.
    static std::vector<CLayerElementBase*> Elements(const CLayer* layer)
    {
        std::vector<CLayerElementBase*> out;
        for (CLayerElementBase* e = layer->first; e; e = e->next)
            out.push_back(e);
        return out;
    }
    // The map is keyed by instance id, not by pointer, so two instances with the same id would
    // find the same element. Null means the id has no entry.
    CLayerElementBase* ElementOf(const CInstance* instance)
    {
        auto* entry = m_room.m_instanceElementMap.Find(instance->i_id);
        return entry ? entry->value : nullptr;
    }
    int32_t m_object = 0;
};

} // namespace

TEST_F(Room, InstancesJoinAndLeaveEveryList)
{
    int32_t last = g_LastInstanceId;
    CInstance* a = RoomEntry_AddInstance(&m_room, m_object, 4, 5);
    CInstance* b = RoomEntry_AddInstance(&m_room, m_object, 0, 0);
    // g_LastInstanceId holds the last id given out, so a new instance takes that value plus one:
    // from 100 the two get 101 and 102, and the global ends at 102.
    EXPECT_EQ(a->i_id, last + 1);
    EXPECT_EQ(b->i_id, last + 2);
    EXPECT_EQ(g_LastInstanceId, last + 2);
    EXPECT_EQ(a->i_x, 4);
    EXPECT_EQ(InstanceIdMap_Find(a->i_id), a);
    EXPECT_TRUE(InstanceChain_Holds(&m_room.m_active, a));
    EXPECT_TRUE(InObjectList(a));

    // Deleting takes an instance out of whichever room list holds it, but does not free it.
    b->SetDeactivated(true);
    // Setting the flag alone leaves b in the active list; this call moves it. The loop below then
    // deletes one instance from each list: a from the active one, b from the deactivated one.
    Room_ApplyActivation(&m_room);
    for (CInstance* instance : {a, b}) {
        Room_DeleteInstance(&m_room, instance);
        EXPECT_FALSE(InstanceChain_Holds(&m_room.m_active, instance));
        EXPECT_FALSE(InstanceChain_Holds(&m_room.m_deactivated, instance));
        EXPECT_EQ(InstanceIdMap_Find(instance->i_id), nullptr);
        EXPECT_FALSE(InObjectList(instance));
        m_detached.push_back(instance);
    }
}

TEST_F(Room, InstancesTakeTheirFirstLayerOnly)
{
    CLayer* back = CLayerManager::AddLayer(&m_room, 300, "back");
    CLayer* front = CLayerManager::AddDynamicLayer(&m_room, -100);
    EXPECT_EQ(m_room.m_layerCount, 2);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, front->id), front);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, front->id + 1), nullptr);
    // A null room gives null even for an id that is in use.
    EXPECT_EQ(CLayerManager::GetLayerFromID(nullptr, back->id), nullptr);

    CInstance* instance = Add(m_object);
    CLayerManager::AddInstanceToLayer(&m_room, back, instance);
    EXPECT_EQ(instance->i_layer, back->id);
    // Joining a layer overwrites the instance's depth with the layer's, here 300.
    EXPECT_EQ(instance->i_depth, 300);
    EXPECT_NE(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(back->count, 1);
    // Already on a layer, or no layer: nothing moves.
    CLayerManager::AddInstanceToLayer(&m_room, front, instance);
    CLayerManager::AddInstanceToLayer(&m_room, nullptr, instance);
    EXPECT_EQ(instance->i_layer, back->id);
    EXPECT_EQ(instance->i_depth, 300);
    EXPECT_EQ(front->count, 0);

    // Removal resets i_layer and clears the on-layer flag. Without that the next call would be
    // ignored, just as the earlier attempt to add to front was.
    CLayerManager::RemoveInstance(&m_room, instance);
    EXPECT_EQ(instance->i_layer, -1);
    EXPECT_EQ(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(back->count, 0);
    CLayerManager::AddInstanceToLayer(&m_room, front, instance);
    EXPECT_EQ(instance->i_layer, front->id);
    EXPECT_EQ(instance->i_depth, -100);
    CLayerManager::RemoveInstance(&m_room, instance);
}

TEST_F(Room, ActiveListIsOrderedBySortDepth)
{
    CInstance* first = RoomEntry_AddInstanceAtDepth(&m_room, 0, m_object, 0, 0);
    CInstance* second = RoomEntry_AddInstanceAtDepth(&m_room, 0, m_object, 0, 0);
    CInstance* front = RoomEntry_AddInstanceAtDepth(&m_room, -10, m_object, 0, 0);
    // Lower depths come first, and an instance goes behind those of equal depth already there:
    // -10, then the two at 0 in order of creation.
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{front, first, second}));

    // A new depth does not move the instance until it is placed again.
    second->i_depth = -20;
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{front, first, second}));
    EXPECT_EQ(second->i_sortdepth, 0);
    CInstance* after = RoomEntry_AddInstanceAtDepth(&m_room, -5, m_object, 0, 0);
    // The place is found by i_sortdepth, not i_depth. The newcomer at -5 goes between -10 and 0,
    // and second still counts as 0 although its i_depth is now -20.
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{front, after, first, second}));

    // No layer: no instance, and no id used.
    int32_t last = g_LastInstanceId;
    EXPECT_EQ(RoomEntry_CreateInstanceOnLayer(&m_room, nullptr, m_object, 0, 0), nullptr);
    EXPECT_EQ(RoomEntry_AddInstance(&m_room, m_object, 0, 0)->i_id, last + 1);
}

TEST_F(Room, CreationEntersEveryStructureAndDetachingLeavesThem)
{
    // With the new format on, an instance added at a depth is also put on a dynamic layer of that
    // depth, which the checks below rely on.
    GameData_NewFormat = true;
    CInstance* instance = RoomEntry_AddInstanceAtDepth(&m_room, 40, m_object, 3, 4);
    EXPECT_EQ(InstanceIdMap_Find(instance->i_id), instance);
    ASSERT_NE(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    CLayer* layer = CLayerManager::GetLayerFromID(&m_room, instance->i_layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->dynamic);
    EXPECT_EQ(layer->depth, 40);
    EXPECT_NE(g_InstanceTree, nullptr);
    EXPECT_EQ(instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u); // the tree computed its box

    CLayer* named = CLayerManager::AddLayer(&m_room, 7, "named");
    CInstance* onLayer = RoomEntry_CreateInstanceOnLayer(&m_room, named, m_object, 0, 0);
    ASSERT_NE(onLayer, nullptr);
    EXPECT_EQ(onLayer->i_layer, named->id);
    EXPECT_EQ(onLayer->i_depth, 7);
    // An instance created on a layer takes its sort depth from it too, so its place in the active
    // list agrees with the layer from the start.
    EXPECT_EQ(onLayer->i_sortdepth, 7);

    // Detaching leaves the room, the id map, the layer (its dynamic layer goes) and the object's list,
    // but keeps the object link for the next room.
    int32_t layerId = layer->id;
    Room_DetachInstance(&m_room, instance);
    m_detached.push_back(instance);
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{onLayer}));
    EXPECT_EQ(InstanceIdMap_Find(instance->i_id), nullptr);
    EXPECT_EQ(instance->i_layer, -1);
    // Looked up by the id saved before detaching, since the layer has gone and its pointer must
    // not be read any more.
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, layerId), nullptr);
    EXPECT_FALSE(InObjectList(instance));
    EXPECT_EQ(instance->m_object, Object_Data(m_object));
}

TEST_F(Room, ParentTrackingMarksTheChild)
{
    int32_t parent = Object_Add("parent");
    // Only the parent gets the collision flag. Creating an instance of the child must look up
    // through m_parent and mark the child itself as tracked.
    Object_Data(parent)->m_flags |= OBJECT_COLLISION_EVENTS;
    Object_Data(m_object)->m_parent = Object_Data(parent);
    RoomEntry_AddInstance(&m_room, m_object, 0, 0);
    EXPECT_NE(Object_Data(m_object)->m_flags & OBJECT_TRACKED_IN_TREE, 0u);
    // Unlinks the child again so that the two objects are not left joined during teardown.
    Object_Data(m_object)->m_parent = nullptr;
}

TEST_F(Room, DeletingFollowsTheListFlagNotTheDeactivatedFlag)
{
    CInstance* a = Add(m_object);
    CInstance* b = Add(m_object);
    CInstance* parked = Add(m_object);
    parked->SetDeactivated(true);
    // Moves parked alone. b is flagged after this call, so its deactivated flag says one list
    // while its links are still in the other.
    Room_ApplyActivation(&m_room);
    // Deactivated this step, still in the active list: deleting must unlink it from there.
    b->SetDeactivated(true);
    Room_DeleteInstance(&m_room, b);
    m_detached.push_back(b);
    // If the deactivated flag chose the list, b would be taken from the wrong chain, and the order
    // or the count checked by Chain would no longer fit.
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{a}));
    EXPECT_EQ(Chain(m_room.m_deactivated), (std::vector<CInstance*>{parked}));
    Room_DeleteInstance(&m_room, parked);
    m_detached.push_back(parked);
    EXPECT_EQ(Chain(m_room.m_deactivated), (std::vector<CInstance*>{}));
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{a}));
}

TEST_F(Room, MarkedRemovalRebuildsTheTreeOnlyAboveTheThreshold)
{
    // marked is the number of instances flagged and counted; rebuilds is how far
    // RTree_RebuildCount should rise. The two cases sit on either side of the limit: 250 gives no
    // rebuild, 251 gives one.
    struct Case {
        int32_t marked;
        int32_t rebuilds;
    };
    for (Case c : {Case{250, 0}, Case{251, 1}}) {
        SCOPED_TRACE(c.marked);
        CInstance* kept = Add(m_object);
        CInstance* parked = Add(m_object);
        parked->SetDeactivated(true);
        Room_ApplyActivation(&m_room);
        std::vector<CInstance*> marked;
        // One fewer than the count, because parked makes up the rest: for 250, 249 active
        // instances and one deactivated. The removal therefore has to go through both lists.
        for (int32_t i = 0; i < c.marked - 1; i++)
            marked.push_back(Add(m_object));
        marked.push_back(parked);
        for (CInstance* instance : marked)
            instance->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
        // Removal must also drop an instance from the pending depth changes, or that list would go
        // on pointing at one that has left the room.
        PendingInstanceList_AddOnce(&Run_PendingDepthChanges, marked[0]);
        // The flags were set by hand, so the count has to be set to match; removal uses it to
        // decide when to stop.
        g_MarkedInstanceCount = c.marked;
        // The counter runs on across the cases, so the check uses the difference.
        int32_t before = RTree_RebuildCount;
        Room_RemoveMarkedInstances(&m_room);
        EXPECT_EQ(RTree_RebuildCount - before, c.rebuilds);
        EXPECT_EQ(g_MarkedInstanceCount, 0);
        EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{kept}));
        EXPECT_EQ(m_room.m_deactivated.count, 0);
        EXPECT_FALSE(PendingInstanceList_Holds(&Run_PendingDepthChanges, marked[0]));
        for (CInstance* instance : marked) {
            EXPECT_EQ(InstanceIdMap_Find(instance->i_id), nullptr);
            m_detached.push_back(instance);
        }
        // Empties the room before the next case, whose active list must hold nothing but its own
        // kept instance.
        Room_DeleteInstance(&m_room, kept);
        m_detached.push_back(kept);
    }
}

TEST_F(Room, RemovalStopsOnceTheCountIsSpent)
{
    CInstance* active = Add(m_object);
    CInstance* parked = Add(m_object);
    parked->SetDeactivated(true);
    Room_ApplyActivation(&m_room);
    active->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    parked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    // One counted: the deactivated list is not visited.
    g_MarkedInstanceCount = 1;
    // The active list is visited first, and removing active uses up the count of one. A count
    // lower than the number of flagged instances therefore leaves some of them in the room.
    Room_RemoveMarkedInstances(&m_room);
    m_detached.push_back(active);
    EXPECT_EQ(m_room.m_active.count, 0);
    // parked stays in its list with the destroyed flag still set; TearDown takes it out.
    EXPECT_EQ(Chain(m_room.m_deactivated), (std::vector<CInstance*>{parked}));
}

TEST_F(Room, ActivationMovesInstancesAndTheirElements)
{
    GameData_NewFormat = true;
    // The three share one depth and so one dynamic layer, which lets the element order be checked
    // on a single list.
    CInstance* a = RoomEntry_AddInstanceAtDepth(&m_room, 0, m_object, 0, 0);
    CInstance* b = RoomEntry_AddInstanceAtDepth(&m_room, 0, m_object, 0, 0);
    CInstance* c = RoomEntry_AddInstanceAtDepth(&m_room, 0, m_object, 0, 0);
    CLayer* layer = CLayerManager::GetLayerFromID(&m_room, a->i_layer);
    ASSERT_NE(layer, nullptr);
    // An element that is not an instance, so the front and back checks below also show instance
    // elements passing other kinds.
    auto* sprite = CLayerManager::NewSpriteElement();
    CLayerManager::AddElement(&m_room, layer, sprite, false);

    for (CInstance* instance : {a, c})
        instance->SetDeactivated(true);
    Room_ApplyActivation(&m_room);
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{b}));
    EXPECT_EQ(Chain(m_room.m_deactivated), (std::vector<CInstance*>{a, c}));
    EXPECT_NE(a->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);
    EXPECT_FALSE(InObjectList(a));
    // A deactivated instance's element goes to the back of its layer. a is moved before c, so c
    // ends up last.
    EXPECT_EQ(Elements(layer).back(), ElementOf(c));

    a->SetDeactivated(false);
    Room_ApplyActivation(&m_room);
    // Coming back counts as a new insertion: a has the same depth as b and lands behind it, though
    // it was created first. Its element goes to the front of the layer instead.
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{b, a}));
    EXPECT_EQ(a->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);
    EXPECT_TRUE(InObjectList(a));
    EXPECT_EQ(Elements(layer).front(), ElementOf(a));

    // Off and on again within one step: nothing moves.
    b->SetDeactivated(true);
    b->SetDeactivated(false);
    Room_ApplyActivation(&m_room);
    EXPECT_EQ(Chain(m_room.m_active), (std::vector<CInstance*>{b, a}));
}

TEST_F(Room, InstancesFindOrMakeDynamicLayersOfTheirDepth)
{
    GameData_NewFormat = true;
    CLayer* named = CLayerManager::AddLayer(&m_room, 100, "named");
    CInstance* a = RoomEntry_AddInstanceAtDepth(&m_room, 100, m_object, 0, 0);
    CInstance* b = RoomEntry_AddInstanceAtDepth(&m_room, 100, m_object, 0, 0);
    CLayer* dynamic = CLayerManager::GetLayerFromID(&m_room, a->i_layer);
    ASSERT_NE(dynamic, nullptr);
    // The named layer has the right depth but is not dynamic, so it is passed over and a new layer
    // is made. b then finds that one and shares it.
    EXPECT_NE(dynamic, named);
    EXPECT_TRUE(dynamic->dynamic);
    EXPECT_EQ(b->i_layer, a->i_layer);
    CInstance* nearZero = RoomEntry_AddInstanceAtDepth(&m_room, 0, m_object, 0, 0);
    // Taken off its layer before the depth changes, so that AddInstance chooses a layer from the
    // new depth alone.
    CLayerManager::RemoveInstance(&m_room, nearZero);
    nearZero->i_depth = -0.7f;
    CLayerManager::AddInstance(&m_room, nearZero);
    // The fraction is cut toward zero: -0.7 gives a layer at 0, where rounding or flooring would
    // give -1.
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, nearZero->i_layer)->depth, 0);

    // Shared layer: a small change moves only that instance.
    b->i_depth = 105;
    CLayerManager::UpdateInstanceDepth(&m_room, b);
    EXPECT_EQ(a->i_layer, dynamic->id);
    // Changing the depth of the shared layer would have moved a as well, so b gets a layer of its
    // own at 105.
    EXPECT_NE(b->i_layer, dynamic->id);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, b->i_layer)->depth, 105);
    // Alone: a small change carries the layer, a large one moves the instance and drops the layer.
    a->i_depth = 110;
    CLayerManager::UpdateInstanceDepth(&m_room, a);
    // From 100 to 110 the layer keeps its id and takes the new depth, as a is now alone on it. The
    // next step, from 110 to 130, is too large for that.
    EXPECT_EQ(a->i_layer, dynamic->id);
    EXPECT_EQ(dynamic->depth, 110);
    a->i_depth = 130;
    // Saved first, because the update drops the layer and dynamic must not be read afterwards.
    int32_t oldId = dynamic->id;
    CLayerManager::UpdateInstanceDepth(&m_room, a);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, oldId), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, a->i_layer)->depth, 130);
}

TEST_F(Room, LayerMismatchesAreReportedAndChangeNothing)
{
    GameData_NewFormat = true;
    CLayer* home = CLayerManager::AddLayer(&m_room, 5, "home");
    CLayer* other = CLayerManager::AddLayer(&m_room, 6, "other");
    CInstance* instance = RoomEntry_CreateInstanceOnLayer(&m_room, home, m_object, 0, 0);
    testing::internal::CaptureStdout();
    // The instance is on home, not other. The call prints the mismatch and must not take it off
    // home as a side effect.
    CLayerManager::RemoveInstanceFromLayer(&m_room, other, instance);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Layer system integrity compromised, instance " + std::to_string(instance->i_id)
                                  + " not on layer " + std::to_string(other->id) + "\n");
    EXPECT_EQ(instance->i_layer, home->id);
    EXPECT_EQ(home->count, 1);

    // A second instance with the same id finds the id's element bound already.
    CInstance twin(0, 0, instance->i_id, m_object, false);
    testing::internal::CaptureStdout();
    CLayerManager::AddInstanceToLayer(&m_room, other, &twin);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to add instance " + std::to_string(instance->i_id) + " multiple times to a layer\n");
    // The element found for the shared id belongs to the first instance, so twin is refused: the
    // layer's count stays at 0 and twin has no layer.
    EXPECT_EQ(other->count, 0);
    EXPECT_EQ(twin.i_layer, -1);
}

TEST(RoomPasses, TilesSortDeepestFirstKeepingEqualDepthsInOrder)
{
    // Tiles get ids from 1 in input order, and ids lists those expected after sorting. In the
    // first case depths 10, 20, 20, 5 belong to ids 1 to 4; the two at 20 lead in their old order,
    // giving 2, 3, 1, 4.
    struct Case {
        std::vector<float> depths;
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        {{10, 20, 20, 5}, {2, 3, 1, 4}},
        {{30, 20, 20, 5}, {1, 2, 3, 4}},
        {{-5, 0, -5}, {2, 1, 3}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ScopedRoom room;
        room.m_tileCount = static_cast<int32_t>(c.depths.size());
        // One record more than needed keeps the size above zero for the empty case. m_tileCount
        // holds the real number, so the spare is not sorted.
        room.m_tiles = static_cast<CRoomTile*>(
            MemoryManager::Alloc(sizeof(CRoomTile) * (c.depths.size() + 1), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < room.m_tileCount; i++) {
            room.m_tiles[i].depth = c.depths[static_cast<size_t>(i)];
            room.m_tiles[i].id = i + 1;
        }
        room.SortTiles();
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < room.m_tileCount; i++)
            ids.push_back(room.m_tiles[i].id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(RoomPasses, BackgroundSlotsScrollWithoutWrapping)
{
    ScopedRoom room;
    room.m_backgrounds[3].x = 630;
    room.m_backgrounds[3].hspeed = 20;
    room.m_backgrounds[3].vspeed = -1.5f;
    room.ScrollBackgrounds();
    room.ScrollBackgrounds();
    // Two steps of 20 take x from 630 to 670, past the default room width of 640, and it is not
    // brought back. y goes 0, -1.5, -3, and slot 0 has no speed, so it stays put.
    EXPECT_EQ(room.m_backgrounds[3].x, 670);
    EXPECT_EQ(room.m_backgrounds[3].y, -3);
    EXPECT_EQ(room.m_backgrounds[0].x, 0);
}

TEST(RoomRecord, Defaults)
{
    ScopedRoom room;
    EXPECT_EQ(room.m_width, 640);
    EXPECT_EQ(room.m_height, 480);
    EXPECT_EQ(room.m_speed, 30);
    EXPECT_EQ(room.m_backgroundColour, 0xC0C0C0u);
    EXPECT_TRUE(room.m_showBackgroundColour);
    EXPECT_FALSE(room.m_persistent);
    EXPECT_EQ(room.m_cachedTile, -1);
    EXPECT_EQ(room.m_layerMap.m_capacity, 128);
    EXPECT_EQ(room.m_instanceElementMap.m_capacity, 128);
    // Each view starts out hidden, with view and port both the size of the default room, 640 by
    // 480.
    for (const CRoomView& v : room.m_views) {
        EXPECT_FALSE(v.visible);
        EXPECT_EQ(v.wview, 640.0f);
        EXPECT_EQ(v.hview, 480.0f);
        EXPECT_EQ(v.wport, 640);
        EXPECT_EQ(v.hport, 480);
        EXPECT_EQ(v.hborder, 32);
        EXPECT_EQ(v.vborder, 32);
        EXPECT_EQ(v.hspeed, -1);
        EXPECT_EQ(v.vspeed, -1);
        EXPECT_EQ(v.object, -1);
        EXPECT_EQ(v.surfaceId, -1);
        EXPECT_EQ(v.cameraId, -1);
    }
    for (const CRoomBackground& b : room.m_backgrounds) {
        EXPECT_TRUE(b.htiled);
        EXPECT_TRUE(b.vtiled);
        EXPECT_EQ(b.xscale, 1.0f);
        EXPECT_EQ(b.yscale, 1.0f);
        EXPECT_EQ(b.blend, 0xFFFFFF);
        EXPECT_EQ(b.alpha, 1.0f);
        EXPECT_EQ(b.index, -1);
    }
    // Clearing brings the settings back; a view keeps its surface.
    room.m_width = 5;
    room.m_views[2].surfaceId = 4;
    room.m_views[2].hborder = 1;
    Room_Clear(&room);
    EXPECT_EQ(room.m_width, 640);
    EXPECT_EQ(room.m_views[2].hborder, 32);
    // A new room has -1 here, so a cleared room is not the same as a new one: the surface id set
    // before Room_Clear is still there.
    EXPECT_EQ(room.m_views[2].surfaceId, 4);
}
