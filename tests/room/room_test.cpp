// The running room: instances joining and leaving its lists, their object's lists and the id map, and
// layers with the instances placed on them.
#include "script/room_fixture.h"

#include "room/layer_manager.h"

namespace {

class Room : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_object = Object_Add("thing");
    }
    bool InObjectList(const CInstance* instance) const
    {
        for (CObjectInstanceNode* n = Object_Data(m_object)->m_instances.first; n; n = n->next)
            if (n->instance == instance)
                return true;
        return false;
    }
    int32_t m_object = 0;
};

} // namespace

TEST_F(Room, InstancesJoinAndLeaveEveryList)
{
    int32_t last = g_LastInstanceId;
    CInstance* a = m_room.AddInstance(m_object, 4, 5);
    CInstance* b = m_room.AddInstance(m_object, 0, 0);
    EXPECT_EQ(a->i_id, last + 1);
    EXPECT_EQ(b->i_id, last + 2);
    EXPECT_EQ(g_LastInstanceId, last + 2);
    EXPECT_EQ(a->i_x, 4);
    EXPECT_EQ(InstanceIdMap_Find(a->i_id), a);
    EXPECT_TRUE(InstanceChain_Holds(&m_room.m_active, a));
    EXPECT_TRUE(InObjectList(a));

    // Deleting takes an instance out of whichever room list holds it, but does not free it.
    InstanceChain_Remove(&m_room.m_active, b);
    InstanceChain_Append(&m_room.m_deactivated, b);
    for (CInstance* instance : {a, b}) {
        m_room.DeleteInstance(instance);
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
    EXPECT_EQ(CLayerManager::GetLayerFromID(nullptr, back->id), nullptr);

    CInstance* instance = Add(m_object);
    CLayerManager::AddInstanceToLayer(&m_room, back, instance);
    EXPECT_EQ(instance->i_layer, back->id);
    EXPECT_EQ(instance->i_depth, 300);
    EXPECT_NE(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(back->count, 1);
    // Already on a layer, or no layer: nothing moves.
    CLayerManager::AddInstanceToLayer(&m_room, front, instance);
    CLayerManager::AddInstanceToLayer(&m_room, nullptr, instance);
    EXPECT_EQ(instance->i_layer, back->id);
    EXPECT_EQ(instance->i_depth, 300);
    EXPECT_EQ(front->count, 0);

    CLayerManager::RemoveInstance(&m_room, instance);
    EXPECT_EQ(instance->i_layer, -1);
    EXPECT_EQ(instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(back->count, 0);
    CLayerManager::AddInstanceToLayer(&m_room, front, instance);
    EXPECT_EQ(instance->i_layer, front->id);
    EXPECT_EQ(instance->i_depth, -100);
    CLayerManager::RemoveInstance(&m_room, instance);
}

TEST(RoomRecord, Defaults)
{
    CRoom room;
    EXPECT_EQ(room.m_width, 640);
    EXPECT_EQ(room.m_height, 480);
    EXPECT_EQ(room.m_speed, 30);
    EXPECT_EQ(room.m_backgroundColour, 0xC0C0C0u);
    EXPECT_TRUE(room.m_showBackgroundColour);
    EXPECT_FALSE(room.m_persistent);
    EXPECT_EQ(room.m_cachedTile, -1);
    EXPECT_EQ(room.m_layerMap.m_capacity, 128);
    EXPECT_EQ(room.m_instanceElementMap.m_capacity, 128);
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
    room.Clear();
    EXPECT_EQ(room.m_width, 640);
    EXPECT_EQ(room.m_views[2].hborder, 32);
    EXPECT_EQ(room.m_views[2].surfaceId, 4);
}
