// A running room made from its definition: instances from records, copies, tiles, layers bound at
// start, and the destruction that runs Clean Up and lets carried instances go on.
#include "instance/room_entry.h"
#include "room/room_operations.h"
#include "room/room_setup.h"
#include "running_room_fixture.h"

#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "gpu/camera.h"
#include "instance/carry_list.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_chain.h"
#include "room/layer_manager.h"
#include "room/room_table.h"
#include "support/scoped_room.h"

namespace {

// Records as the image holds them, with the source record a definition needs to be started from.
struct Definitions {
    // Attach stores pointers to these elements, so the vector must not grow or be replaced
    // afterwards.
    std::vector<RoomInstanceRecord> instances;
    std::vector<std::array<int32_t, 12>> tiles;
    std::vector<uint8_t*> instancePointers;
    std::vector<uint8_t*> tilePointers;
    uint8_t source[ROOM_RECORD_BYTES]{};

    // Fill the records first and call this once: it appends to the pointer tables without clearing
    // them. The room then refers to memory of this struct, which therefore has to outlive the
    // room; the tests declare it before the ScopedRoom for that reason.
    void Attach(CRoom* room)
    {
        for (RoomInstanceRecord& r : instances)
            instancePointers.push_back(reinterpret_cast<uint8_t*>(&r));
        for (auto& t : tiles)
            tilePointers.push_back(reinterpret_cast<uint8_t*>(t.data()));
        room->m_source = source;
        room->m_instanceDefinitions = {static_cast<int32_t>(instances.size()), instancePointers.data()};
        room->m_tileDefinitions = {static_cast<int32_t>(tiles.size()), tilePointers.data()};
        room->m_tileCount = static_cast<int32_t>(tiles.size());
    }
};

// The fixed values are the ones the tests look for later, such as x 10, image speed 0.5 and image
// index 2. The colour holds alpha in its top byte and the blend in the other three, so the default
// is opaque white.
RoomInstanceRecord Record(int32_t id, int32_t object, uint32_t colour = 0xFFFFFFFF, float angle = 0)
{
    return RoomInstanceRecord{10, 20, object, id, -1, 1.0f, 1.0f, 0.5f, 2, colour, angle, -1};
}

// Tests here reach a running room in two ways: Start makes one from a definition filled through
// Definitions, and Room_CopyFrom copies one that already has live instances. The helpers turn the
// room's id array and element chains into vectors or counts, so order and duplicates can be
// compared. Format, running room, id map, cameras and carry list are shared state, so a test sets
// the ones it depends on before making instances.
class RoomStart : public RunningRoomTest {
protected:
    // Keeps the stored order, so a comparison checks the sequence of creation along with the set
    // of ids.
    static std::vector<int32_t> Ids(const CRoom* room)
    {
        return std::vector<int32_t>(room->m_createdIds, room->m_createdIds + room->m_createdIdCount);
    }
    static std::vector<CLayerElementBase*> Elements(const CLayer* layer)
    {
        std::vector<CLayerElementBase*> out;
        for (CLayerElementBase* e = layer->first; e; e = e->next)
            out.push_back(e);
        return out;
    }
    // How many instance elements of the room hold the instance.
    static int32_t ElementCount(const CRoom* room, const CInstance* instance)
    {
        // The count runs over every layer of the room, so an instance placed on two layers gives
        // 2. The kind is tested before the cast, which is valid for instance elements only.
        int32_t n = 0;
        for (CLayer* layer = room->m_layerFirst; layer; layer = layer->next)
            for (CLayerElementBase* e = layer->first; e; e = e->next)
                n += e->kind == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->instance == instance;
        return n;
    }

};

} // namespace

TEST_F(RoomStart, DefinitionsMakeInstancesWithTheirRecordIdsAndNoEvents)
{
    int created = 0;
    AddEvent(m_object, EVENT_CREATE, 0, 0, {m_object});
    // Counts Create events. The total must still be 0 at the end, since making instances from
    // records performs none.
    SetBody(0, [&](CInstance*, CInstance*) { created++; });
    CInstance* carried = RoomEntry_AddInstance(NewRoom(), m_object, 0, 0);
    // The carried instance stays alive under its own id, and one of the records below claims that
    // same id.
    CarryList_Append(carried, nullptr);

    Definitions d;
    // Two of the five records must give no instance: the first names object -1, and the second has
    // the id of the carried instance. The others differ in alpha or angle to exercise the
    // simple-draw mark.
    d.instances = {Record(200001, -1), Record(carried->i_id, m_object), Record(200003, m_object, 0x80FFFFFF),
                   Record(200004, m_object), Record(200005, m_object, 0xFFFFFFFF, 30)};
    ScopedRoom definition;
    d.Attach(&definition);

    // Taken before the first start, because instances that bring their ids from records must not
    // advance the counter.
    int32_t counter = g_LastInstanceId;
    // The second start shows that the first did not use up or alter the definition.
    for (int start = 0; start < 2; start++) {
        SCOPED_TRACE(start);
        CRoom* room = Start(&definition);
        EXPECT_EQ(Ids(room), (std::vector<int32_t>{200003, 200004, 200005}));
        EXPECT_EQ(g_LastInstanceId, counter);
        EXPECT_EQ(room->m_active.count, 3);
        EXPECT_EQ(InstanceIdMap_Find(200001), nullptr);
        // The id must still lead to the carried instance and not to a new one made from the
        // record.
        EXPECT_EQ(InstanceIdMap_Find(carried->i_id), carried);

        struct Case {
            int32_t id;
            float alpha;
            bool simple;
        };
        // Colour 0x80FFFFFF gives alpha 128 / 255, about 0.502, and blend 0xFFFFFF. That alpha
        // rules out simple drawing for 200003, and the angle of 30 does so for 200005; 200004,
        // opaque and unrotated, keeps it.
        for (Case c : {Case{200003, 128 / 255.0f, false}, Case{200004, 1.0f, true}, Case{200005, 1.0f, false}}) {
            SCOPED_TRACE(c.id);
            CInstance* instance = InstanceIdMap_Find(c.id);
            ASSERT_NE(instance, nullptr);
            EXPECT_TRUE(InstanceChain_Holds(&room->m_active, instance));
            EXPECT_EQ(instance->i_imageblend, 0xFFFFFFu);
            EXPECT_FLOAT_EQ(instance->i_imagealpha, c.alpha);
            EXPECT_EQ((instance->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW) != 0, c.simple);
            EXPECT_EQ(instance->i_x, 10);
            EXPECT_EQ(instance->i_imagespeed, 0.5f);
            EXPECT_EQ(instance->i_imageindex, 2.0f);
        }
        End(room);
        // The ids have to be free again here, since a record whose id is still live is passed over
        // and the next start would create nothing for it.
        EXPECT_EQ(InstanceIdMap_Find(200003), nullptr);
    }
    EXPECT_EQ(created, 0);
}

TEST_F(RoomStart, InstancesBindToTheElementsHoldingTheirIds)
{
    GameData_NewFormat = true;
    Definitions d;
    d.instances = {Record(200010, m_object), Record(200011, m_object)};
    ScopedRoom definition;
    d.Attach(&definition);
    CLayer* back = CLayerManager::AddLayer(&definition, 50, "back");
    auto* element = CLayerManager::NewInstanceElement();
    // The definition's element names its instance by id alone. The pointer is filled in once the
    // room is started.
    element->instanceId = 200011;
    int32_t elementId = CLayerManager::AddElement(&definition, back, element, false);

    CRoom* room = Start(&definition);
    CInstance* bound = InstanceIdMap_Find(200011);
    CInstance* loose = InstanceIdMap_Find(200010);
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(loose, nullptr);
    // Layer and element ids are carried from the definition into the started room, which is why
    // the ids of the definition can be used for both lookups.
    CLayer* layer = CLayerManager::GetLayerFromID(room, back->id);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(bound->i_layer, layer->id);
    // The instance takes the depth of the layer it is bound to, here 50.
    EXPECT_EQ(bound->i_depth, 50);
    auto* held = static_cast<CLayerInstanceElement*>(CLayerManager::GetElementFromID(room, elementId));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->instance, bound);
    // Without an element of its own the instance found a dynamic layer at room start.
    CLayer* dynamic = CLayerManager::GetLayerFromID(room, loose->i_layer);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(dynamic->dynamic);
    // Exactly one element each: binding must not leave a second element for an instance that
    // already had one.
    EXPECT_EQ(ElementCount(room, bound), 1);
    EXPECT_EQ(ElementCount(room, loose), 1);
}

TEST_F(RoomStart, BuildRoomPlacesOnlyItsOwnInstancesAndPutsDeactivatedOnesLast)
{
    GameData_NewFormat = true;
    // Another room's instance still in the id map, on no layer.
    CRoom* other = NewRoom();
    // Turned off for this one creation, so the stranger gets an id map entry but no layer; the
    // newer format would have placed it.
    GameData_NewFormat = false;
    CInstance* stranger = RoomEntry_AddInstanceAtDepth(other, 5, m_object, 0, 0);
    GameData_NewFormat = true;

    CRoom* source = NewRoom();
    g_RunRoom = source;
    CInstance* a = RoomEntry_AddInstanceAtDepth(source, 5, m_object, 0, 0);
    CInstance* b = RoomEntry_AddInstanceAtDepth(source, 5, m_object, 0, 0);
    CInstance* c = RoomEntry_AddInstanceAtDepth(source, 5, m_object, 0, 0);
    a->SetDeactivated(true);
    Room_ApplyActivation(source);
    // The three instances were created at the same depth and share a layer, so looking it up
    // through b is enough.
    CLayer* sourceLayer = CLayerManager::GetLayerFromID(source, b->i_layer);
    ASSERT_NE(sourceLayer, nullptr);
    auto* sprite = CLayerManager::NewSpriteElement();
    CLayerManager::AddElement(source, sourceLayer, sprite, false);

    CRoom* room = NewRoom();
    g_RunRoom = room;
    // Copies keep the ids of their originals, and the id map then leads to the copies. This is why
    // the lookups below use the source ids yet must not return a itself.
    Room_CopyFrom(room, source, false, false);
    CInstance* copyA = InstanceIdMap_Find(a->i_id);
    CInstance* copyB = InstanceIdMap_Find(b->i_id);
    ASSERT_NE(copyA, a);
    EXPECT_EQ(copyA->i_layer, sourceLayer->id); // kept, though not on a layer yet
    EXPECT_EQ(copyA->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    CLayerManager::BuildRoom(room);

    // Found through the id map, this instance might look like one waiting for a layer. It belongs
    // to another room, so BuildRoom must leave it alone.
    EXPECT_EQ(stranger->i_layer, -1);
    EXPECT_EQ(stranger->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    CLayer* layer = CLayerManager::GetLayerFromID(room, sourceLayer->id);
    ASSERT_NE(layer, nullptr);
    for (CInstance* copy : {copyA, copyB, InstanceIdMap_Find(c->i_id)}) {
        EXPECT_EQ(copy->i_layer, layer->id);
        EXPECT_EQ(ElementCount(room, copy), 1);
    }
    std::vector<CLayerElementBase*> order = Elements(layer);
    // Three instances and the copied sprite make four elements.
    ASSERT_EQ(order.size(), 4u);
    // The deactivated instance was created first but must come last, after the active ones.
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(order.back())->instance, copyA);

    // The older format keeps no instances on layers.
    GameData_NewFormat = false;
    CRoom* plain = NewRoom();
    CLayerManager::AddLayer(plain, 0, "only");
    plain->m_active = InstanceChain{};
    CLayerManager::BuildRoom(plain);
    EXPECT_EQ(plain->m_layerFirst->count, 0);
}

TEST_F(RoomStart, LiveInstancesAreCopiedWithTheirIdsOutsideLayersAndTheTree)
{
    CRoom* source = NewRoom();
    g_RunRoom = source;
    // The two active instances are created from front to back, and the copied chain is expected in
    // that order.
    CInstance* front = RoomEntry_AddInstanceAtDepth(source, -10, m_object, 1, 2);
    CInstance* back = RoomEntry_AddInstanceAtDepth(source, 10, m_object, 3, 4);
    CInstance* parked = RoomEntry_AddInstanceAtDepth(source, 0, m_object, 5, 6);
    parked->SetDeactivated(true);
    Room_ApplyActivation(source);

    CRoom* copy = NewRoom();
    Room_CopyFrom(copy, source, false, false);
    ASSERT_EQ(copy->m_active.count, 2);
    CInstance* first = copy->m_active.first;
    // The copy must be a separate object under the same id, not the source instance moved across.
    EXPECT_NE(first, front);
    EXPECT_EQ(first->i_id, front->i_id);
    EXPECT_EQ(first->m_roomNext->i_id, back->i_id);
    // Source and copy now share an id, and the map has to answer with the copy.
    EXPECT_EQ(InstanceIdMap_Find(front->i_id), first);
    // Copied flags must not claim a place in the collision tree that the copy does not have.
    EXPECT_EQ(first->m_instanceFlags & INSTANCE_FLAG_IN_TREE, 0u);
    ASSERT_EQ(copy->m_deactivated.count, 1);
    CInstance* parkedCopy = copy->m_deactivated.first;
    EXPECT_EQ(parkedCopy->i_id, parked->i_id);
    EXPECT_NE(parkedCopy->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);
    EXPECT_EQ(InstanceIdMap_Find(parked->i_id), parkedCopy);
}

TEST_F(RoomStart, CopiesClearTakeViewsAndKeepSurfaces)
{
    CRoom* room = NewRoom();
    // Set to something other than the default, as is the caption, so that the copy from no source
    // can be seen to reset them.
    room->m_width = 5;
    room->m_caption = ZyStrDup("old");
    // A null source clears the room to its defaults: width 640 and no caption.
    Room_CopyFrom(room, nullptr, true, false);
    EXPECT_EQ(room->m_width, 640);
    EXPECT_EQ(room->m_caption, nullptr);

    GameData_NewFormat = true;
    // Cameras live outside the rooms, so they are cleared here and again at the end to keep one
    // test from affecting another.
    CameraManager_Clear();
    CCamera* camera = CameraManager_CreateCamera();
    // A recognisable width, by which the duplicated camera is identified later.
    camera->viewWidth = 123;
    CRoom* source = NewRoom();
    source->m_views[0].cameraId = camera->id;
    source->m_views[1].cameraId = camera->id + 50; // names no camera
    source->m_views[0].surfaceId = 7;
    source->m_views[0].wview = 320;
    room->m_views[0].surfaceId = 3;
    Room_CopyFrom(room, source, false, false);
    EXPECT_EQ(room->m_views[0].wview, 320);
    // The source's surface was 7 and the target's 3. The rest of the view is copied, but a room
    // keeps its own surface.
    EXPECT_EQ(room->m_views[0].surfaceId, 3);
    // The camera is duplicated and not shared, so moving one room's view would not move the
    // other's. An id that names no camera becomes -1 instead.
    EXPECT_NE(room->m_views[0].cameraId, camera->id);
    CCamera* duplicate = CameraManager_GetCamera(room->m_views[0].cameraId);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->viewWidth, 123);
    EXPECT_EQ(room->m_views[1].cameraId, -1);
    CameraManager_Clear();
}

TEST_F(RoomStart, DefinitionTilesBecomeRunningTiles)
{
    Definitions d;
    // Twelve words in record order: the position comes first, the depth is word 7, the id word 8,
    // and the last holds alpha and blend. The zeros at 9 and 10 are filled in below.
    d.tiles = {{3, 4, 2, 0, 16, 32, 32, 1000, 10000001, 0, 0, static_cast<int32_t>(0x40102030u)}};
    float scales[2] = {2.0f, 0.5f};
    // The scales are floats kept in integer words, so their bits are copied; a plain assignment
    // would turn 0.5 into 0.
    std::memcpy(&d.tiles[0][9], scales, sizeof scales);
    ScopedRoom definition;
    d.Attach(&definition);
    CRoom* room = Start(&definition);
    ASSERT_EQ(room->m_tileCount, 1);
    const CRoomTile& t = room->m_tiles[0];
    EXPECT_EQ(t.x, 3.0f);
    EXPECT_EQ(t.depth, 1000.0f);
    EXPECT_EQ(t.id, 10000001);
    EXPECT_EQ(t.xscale, 2.0f);
    // The word 0x40102030 splits into blend 0x102030 and alpha 0x40, which is 64 / 255 or about
    // 0.251.
    EXPECT_EQ(t.blend, 0x102030u);
    EXPECT_FLOAT_EQ(t.alpha, 0x40 / 255.0f);
    EXPECT_TRUE(t.visible);
}

TEST_F(RoomStart, TableCopiesKeepDefinitionsApartAndHoldNoLiveInstances)
{
    Room_Init();
    int32_t source = Room_Add();
    // A chunk room without instances reads 0 in its instance-list field, also after room_instance_add.
    std::memset(Room_Data(source)->m_source + 48, 0, 4);
    // Returns the id given to the new record. The same id is expected in the duplicate, because
    // copying a definition does not renumber its instances.
    int32_t added = Room_Data(source)->AddInstanceDefinition(m_object, 8, 9);
    CLayer* layer = CLayerManager::AddLayer(Room_Data(source), 0, "main");
    auto* sprite = CLayerManager::NewSpriteElement();
    int32_t spriteId = CLayerManager::AddElement(Room_Data(source), layer, sprite, false);

    int32_t copy = Room_Duplicate(source);
    ASSERT_NE(copy, -1);
    CRoom* duplicate = Room_Data(copy);
    ASSERT_EQ(duplicate->m_instanceDefinitions.count, 1);
    RoomInstanceRecord record;
    // The list holds plain byte pointers, so the record is copied into a typed variable before its
    // fields are read.
    std::memcpy(&record, duplicate->m_instanceDefinitions.records[0], sizeof record);
    EXPECT_EQ(record.id, added);
    EXPECT_NE(CLayerManager::GetElementFromID(duplicate, spriteId), nullptr);
    // A definition's records are data for a later start, so neither adding nor duplicating them
    // may enter an instance in the id map.
    EXPECT_EQ(InstanceIdMap_Find(added), nullptr);
    // Adding to the duplicate takes it to 2 while the source stays at 1, so the two rooms do not
    // share one list.
    duplicate->AddInstanceDefinition(m_object, 0, 0);
    EXPECT_EQ(duplicate->m_instanceDefinitions.count, 2);
    EXPECT_EQ(Room_Data(source)->m_instanceDefinitions.count, 1);

    // room_assign: the definition shares the source's lists and makes no live instance.
    int32_t target = Room_Add();
    ASSERT_TRUE(Room_Assign(target, copy));
    // Comparing the pointers shows the sharing: both rooms refer to the same array, unlike the
    // duplicate above, which got its own.
    EXPECT_EQ(Room_Data(target)->m_instanceDefinitions.records, duplicate->m_instanceDefinitions.records);
    EXPECT_EQ(InstanceIdMap_Find(added), nullptr);
    EXPECT_EQ(Room_Data(target)->m_active.count, 0);
    Room_Free();
}

TEST_F(RoomStart, DestructionCleansUpOrdinaryInstancesAndKeepsCarriedOnes)
{
    GameData_NewFormat = true;
    std::vector<int32_t> cleaned;
    AddEvent(m_object, EVENT_CLEANUP, 0, 0, {m_object});
    SetBody(0, [&](CInstance* self, CInstance* other) {
        // Clean Up runs with the instance as both self and other.
        EXPECT_EQ(self, other);
        cleaned.push_back(self->i_id);
    });
    CRoom* room = NewRoom();
    g_RunRoom = room;
    CInstance* ordinary = RoomEntry_AddInstance(room, m_object, 0, 0);
    CInstance* parked = RoomEntry_AddInstance(room, m_object, 0, 0);
    CInstance* persistent = RoomEntry_AddInstance(room, m_object, 0, 0);
    CInstance* marked = RoomEntry_AddInstance(room, m_object, 0, 0);
    CInstance* carried = RoomEntry_AddInstance(room, m_object, 0, 0);
    parked->SetDeactivated(true);
    Room_ApplyActivation(room);
    persistent->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    carried->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    // Already marked as destroyed, so the end of the room must not give it another Clean Up.
    marked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    // Being on this list is what keeps the instance whole through End. It is persistent as well,
    // but the persistent instance above is not on the list.
    CarryList_Append(carried, nullptr);
    int32_t carriedId = carried->i_id;

    End(room);
    // One id out of five: the deactivated, the persistent, the destroyed and the carried instance
    // get no Clean Up when the room ends.
    EXPECT_EQ(cleaned, std::vector<int32_t>{ordinary->i_id});
    EXPECT_EQ(g_RunRoom, nullptr);
    GC_CollectAll();
    // Still a root and still whole: the next room takes it.
    EXPECT_EQ(carried->i_id, carriedId);
    EXPECT_EQ(carried->m_object, Object_Data(m_object));
    // The carried instance leaves the id map and the room's chain, though the object itself stays,
    // so nothing of the old room still leads to it.
    EXPECT_EQ(InstanceIdMap_Find(carriedId), nullptr);
    EXPECT_EQ(carried->m_roomNext, nullptr);
    // No next room takes the instance here, so the test takes it off the list and then gives up
    // its root, which lets a later collection reclaim it.
    CarryList_Clear();
    Instance_RemoveRoot(carried);
}

// At game end the persistent active instances get their Clean Up; the others and the parked ones do not.
TEST_F(RoomStart, GameEndCleansUpThePersistentActiveInstances)
{
    std::vector<int32_t> cleaned;
    AddEvent(m_object, EVENT_CLEANUP, 0, 0, {m_object});
    SetBody(0, [&](CInstance* self, CInstance* other) {
        EXPECT_EQ(self, other);
        cleaned.push_back(self->i_id);
    });
    CRoom* room = NewRoom();
    g_RunRoom = room;
    CInstance* ordinary = RoomEntry_AddInstance(room, m_object, 0, 0);
    CInstance* first = RoomEntry_AddInstance(room, m_object, 0, 0);
    CInstance* parked = RoomEntry_AddInstance(room, m_object, 0, 0);
    CInstance* second = RoomEntry_AddInstance(room, m_object, 0, 0);
    for (CInstance* instance : {first, parked, second})
        instance->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    // This one is persistent too, so its absence from the list below can only be due to its
    // deactivation.
    parked->SetDeactivated(true);
    Room_ApplyActivation(room);
    // Called directly and without ending the room, so the recorded ids come from this step alone.
    Room_PerformCleanUp(room);
    // The ids are expected in the order the instances were created, with the deactivated one
    // between them passed over.
    EXPECT_EQ(cleaned, (std::vector<int32_t>{first->i_id, second->i_id}));
    EXPECT_NE(ordinary->i_id, first->i_id);
    g_RunRoom = nullptr;
}
