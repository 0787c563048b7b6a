// Pacing of the automatic collections over many steps: which generations the per-step collection
// reaches, and so which dead objects it ever gives back.
#include <gtest/gtest.h>

#include <vector>

#include "support/collector_fixture.h"
#include "core/gc.h"
#include "core/gc_table.h"

namespace {

using GCPacing = CollectorTest;

// Steps of the per-step collection (time-sliced as in play) until every object is swept or the steps
// run out; the number of objects still registered.
int StillRegistered(const std::vector<ZyObjectBase*>& objects, const std::vector<int32_t>& slots, int steps)
{
    int left = 0;
    for (int step = 0; step < steps; step++) {
        GC_Collect(-1);
        left = 0;
        for (size_t i = 0; i < objects.size(); i++)
            left += CollectorTest::Registered(objects[i], slots[i]);
        if (left == 0)
            break;
    }
    return left;
}

} // namespace

// Instances in play are roots while they live and dropped when destroyed; their entries in the
// remembered set of generation 0 keep them through collections of generation 0, so only a collection
// of an older generation gives them back. After a room start the first collection of generation 0
// finds it empty; the steps after it must still move on to older generations.
TEST_F(GCPacing, DroppedRootsAreReclaimedAfterAFirstCollectionOfAnEmptyGeneration)
{
    // Older survivors, as a room start's full collection leaves them.
    std::vector<ZyObjectBase*> survivors;
    for (int i = 0; i < 20; i++) {
        survivors.push_back(NewStruct());
        GC_AddRoot(survivors.back());
    }
    GC_Collect(4);
    for (ZyObjectBase* s : survivors)
        ASSERT_GT(s->m_generation, 0);
    // The first per-step collection of generation 0 touches nothing.
    GC_Collect(-1);
    ASSERT_FALSE(g_GCState.inProgress);
    ASSERT_EQ(g_GCSettings.lastCollected, 0);
    ASSERT_EQ(g_GCGenerations[0].touched, 0);

    // Play: objects rooted and dropped again, a few kept.
    std::vector<ZyObjectBase*> dropped, kept;
    std::vector<int32_t> droppedSlots;
    for (int i = 0; i < 400; i++) {
        ZyObjectBase* object = NewStruct();
        GC_AddRoot(object);
        if (i % 10 == 0) {
            kept.push_back(object);
            continue;
        }
        GC_RemoveRoot(object);
        dropped.push_back(object);
        droppedSlots.push_back(object->m_collectorSlot);
    }

    EXPECT_EQ(StillRegistered(dropped, droppedSlots, 200), 0) << "dropped roots left after 200 steps";
    for (ZyObjectBase* object : kept)
        EXPECT_TRUE(Registered(object, object->m_collectorSlot));
    for (ZyObjectBase* object : survivors)
        EXPECT_TRUE(Registered(object, object->m_collectorSlot));
}
