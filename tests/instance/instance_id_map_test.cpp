// The id map: ids that share a home cell, ids taken again by a new instance, and the last-id search.
#include "support/instance_world.h"

#include <algorithm>

#include "instance/instance_ops.h"

namespace {

class InstanceIdMapTest : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_object = Object_Add("mapped");
    }
    // An instance under the given id, in the map only.
    CInstance* Make(int32_t id)
    {
        auto* instance = new CInstance(0, 0, id, m_object, true);
        InstanceIdMap_Add(instance);
        m_instances.push_back(instance);
        return instance;
    }
    int32_t m_object = -1;
};

// The map starts with 512 cells and grows by doubling: ids 512, 1024 and 4096 apart share a home cell at
// every size the cases reach, and neighbours of them fill the cells their runs spill into.
TEST_F(InstanceIdMapTest, IdsSharingAHomeCellAreFoundWhicheverOfThemLeaves)
{
    const int32_t base = 100000;
    const std::vector<int32_t> ids = {base, base + 512, base + 1, base + 1024, base + 4096, base + 513, base + 2};
    struct Order {
        const char* name;
        std::vector<int32_t> leaving;  // places in `ids`
    };
    const Order orders[] = {{"first placed first", {0, 1, 2, 3, 4, 5, 6}},
                            {"last placed first", {6, 5, 4, 3, 2, 1, 0}},
                            {"displaced ones first", {1, 3, 4, 5, 0, 2, 6}},
                            {"home ones first", {0, 2, 6, 1, 3, 4, 5}}};
    for (const Order& order : orders) {
        std::vector<CInstance*> made;
        for (int32_t id : ids)
            made.push_back(Make(id));
        // Enough others to make the map grow while the sharing ids are in it.
        std::vector<CInstance*> crowd;
        for (int32_t i = 0; i < 600; i++)
            crowd.push_back(Make(base + 10000 + i));
        std::vector<bool> gone(ids.size(), false);
        for (int32_t place : order.leaving) {
            InstanceIdMap_Remove(made[size_t(place)]);
            gone[size_t(place)] = true;
            for (size_t k = 0; k < ids.size(); k++)
                ASSERT_EQ(InstanceIdMap_Find(ids[k]), gone[k] ? nullptr : made[k])
                    << order.name << ": id " << ids[k] << " after id " << ids[size_t(place)] << " left";
        }
        for (size_t i = 0; i < crowd.size(); i++)
            ASSERT_EQ(InstanceIdMap_Find(base + 10000 + int32_t(i)), crowd[i]) << order.name;
        for (CInstance* instance : crowd)
            InstanceIdMap_Remove(instance);
        for (CInstance* instance : made)
            EXPECT_EQ(InstanceIdMap_Find(instance->i_id), nullptr) << order.name;
    }
}

TEST_F(InstanceIdMapTest, AnIdTakenAgainAnswersWithTheNewInstanceAndTheOldOneCannotRemoveIt)
{
    CInstance* first = Make(7);
    CInstance* neighbour = Make(7 + 512);
    InstanceIdMap_Remove(first);
    CInstance* second = Make(7);
    EXPECT_EQ(InstanceIdMap_Find(7), second);
    // The first instance's late removal (its record ended after the id was handed on) leaves the map alone.
    InstanceIdMap_Remove(first);
    EXPECT_EQ(InstanceIdMap_Find(7), second);
    EXPECT_EQ(InstanceIdMap_Find(7 + 512), neighbour);
    // A change of id moves the entry: the old id is free, the new one answers.
    second->SetId(9, true);
    EXPECT_EQ(InstanceIdMap_Find(7), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(9), second);
    EXPECT_EQ(InstanceIdMap_Find(7 + 512), neighbour);
}

TEST_F(InstanceIdMapTest, IdsAtTheEndsOfTheRangeAreKeptApart)
{
    struct Case {
        int32_t id;
        bool found;
    };
    CInstance* zero = Make(0);
    CInstance* top = Make(INT32_MAX);
    CInstance* wrapped = Make(INT32_MAX - 511);
    const Case cases[] = {{0, true}, {INT32_MAX, true}, {INT32_MAX - 511, true}, {-1, false},
                          {INT32_MIN, false}, {1, false}, {INT32_MAX - 1, false}, {512, false}};
    for (const Case& c : cases)
        EXPECT_EQ(InstanceIdMap_Find(c.id) != nullptr, c.found) << c.id;
    EXPECT_EQ(InstanceIdMap_Find(0), zero);
    EXPECT_EQ(InstanceIdMap_Find(INT32_MAX), top);
    EXPECT_EQ(InstanceIdMap_Find(INT32_MAX - 511), wrapped);
    InstanceIdMap_Remove(zero);
    EXPECT_EQ(InstanceIdMap_Find(INT32_MAX), top);
    EXPECT_EQ(InstanceIdMap_Find(INT32_MAX - 511), wrapped);
}

// The next id skips the ids in use after the last one handed out, and stops at the first free one.
TEST_F(InstanceIdMapTest, TheNextIdSkipsTheRunOfIdsInUseAfterTheLast)
{
    int32_t savedLast = g_LastInstanceId, savedRoomLast = g_RoomLastInstanceId;
    g_RoomLastInstanceId = 100000;
    std::vector<CInstance*> run;
    for (int32_t id = 100001; id <= 100701; id++)
        run.push_back(Make(id));
    g_LastInstanceId = 100000;
    Instance_ReserveNextId();
    EXPECT_EQ(g_LastInstanceId, 100701);
    InstanceIdMap_Remove(run[300]);
    g_LastInstanceId = 100000;
    Instance_ReserveNextId();
    EXPECT_EQ(g_LastInstanceId, 100300);
    g_LastInstanceId = savedLast;
    g_RoomLastInstanceId = savedRoomLast;
}

} // namespace
