// The collector proxy and threaded marking: which held values each container kind shows the collector.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/collector_probe.h"
#include "core/gc.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// A fresh marking pass over every generation, with an empty gray list.
struct DsMarking : DsTablesFixture {
    // Containers and the gray list refer to these by address, so they live in the fixture and
    // outlast every container a test creates.
    ZyObjectBase objects[4] = {ZyObjectBase(0, VALUE_UNSET), ZyObjectBase(0, VALUE_UNSET),
                               ZyObjectBase(0, VALUE_UNSET), ZyObjectBase(0, VALUE_UNSET)};
    void SetUp() override
    {
        DsTablesFixture::SetUp();
        CollectorProbe_BeginMarking();
    }
    void TearDown() override
    {
        // Emptied first, since the gray list can still point at the objects, which die with the
        // fixture.
        CollectorProbe_ClearGray();
        DsTablesFixture::TearDown();
    }
    RValue S(int i) { return Kind(VALUE_OBJECT, &objects[i]); }
    // Which of the four objects are on the gray list, as a bit set.
    int Queued()
    {
        int seen = 0;
        for (int k = 0; k < 4; ++k)
            seen |= CollectorProbe_IsGray(&objects[k]) ? 1 << k : 0;
        return seen;
    }
    // Reads the mark on the objects themselves, where the function above reads the gray list. The
    // proxy route is checked through the list, the threaded route through the marks.
    int MarkedSelf()
    {
        int seen = 0;
        for (int k = 0; k < 4; ++k)
            seen |= CollectorProbe_IsMarked(&objects[k]) ? 1 << k : 0;
        return seen;
    }
};

} // namespace

TEST_F(DsMarking, ProxyAndThreadMarkReachTheSameRangesPerKind)
{
    RValue n = V_Real(1);
    struct Case {
        const char* name;
        std::unique_ptr<CDS_Container> container;
        // One bit per object that marking must reach: 0b0011 means objects 0 and 1, 0b1100 means 2
        // and 3.
        int reached;
    };
    std::vector<Case> cases;

    auto list = std::make_unique<CDS_List>();
    RValue s0 = S(0), s1 = S(1), s2 = S(2), s3 = S(3);
    list->Add(&s0);
    list->Add(&s1);
    cases.push_back({"list: [0, count)", std::move(list), 0b0011});

    auto stack = std::make_unique<CDS_Stack>();
    stack->Push(&s0);
    stack->Push(&s1);
    stack->Pop(); // s1 stays in the slot past count
    cases.push_back({"stack: [0, count)", std::move(stack), 0b0001});

    auto queue = std::make_unique<CDS_Queue>();
    queue->Enqueue(&s0);
    queue->Enqueue(&s1);
    queue->Dequeue(); // s0 stays in the slot before the head
    cases.push_back({"queue: every slot", std::move(queue), 0b0011});

    auto grid = std::make_unique<CDS_Grid>(2, 2);
    grid->SetCell(1, 1, &s2);
    grid->SetCell(0, 1, &s3);
    cases.push_back({"grid: every cell", std::move(grid), 0b1100});

    auto priority = std::make_unique<CDS_Priority>();
    // The plain number takes the other place in each pair, so object 0 is reached only as a value
    // and object 1 only as a priority.
    priority->Add(&s0, &n);
    priority->Add(&n, &s1);
    cases.push_back({"priority: values and priorities", std::move(priority), 0b0011});

    auto map = std::make_unique<CDS_Map>();
    map->Add(&s2, &s3);
    cases.push_back({"map: keys and values", std::move(map), 0b1100});

    for (Case& c : cases) {
        ASSERT_NE(c.container->m_proxy, nullptr) << c.name;
        // The cases share the same four objects, so each needs a new pass or marks from the case
        // before would count.
        CollectorProbe_BeginMarking();
        EXPECT_TRUE(c.container->m_proxy->Mark(nullptr, 0)) << c.name;
        EXPECT_EQ(Queued(), c.reached) << c.name;
        EXPECT_FALSE(c.container->m_proxy->Mark(nullptr, 0)) << c.name << ": already marked";

        // Another new pass, so that what the proxy reached cannot stand in for what the threaded
        // route reaches.
        CollectorProbe_BeginMarking();
        c.container->ThreadMark(nullptr, 0);
        EXPECT_EQ(MarkedSelf(), c.reached) << c.name;
    }
}

TEST_F(DsMarking, ProxyIsARegisteredObjectAndDetachingEndsItsReach)
{
    CDS_List list;
    RValue s0 = S(0);
    list.Add(&s0);
    // Saved before the clear, because the checks below look at this same proxy after it has been
    // cut off.
    DS_GCProxy* proxy = list.m_proxy;
    ASSERT_GE(proxy->m_collectorSlot, 0);
    EXPECT_TRUE(CollectorProbe_IsRegistered(proxy, proxy->m_collectorSlot));
    list.Clear();
    EXPECT_EQ(proxy->m_containerKind, -1);
    EXPECT_EQ(proxy->m_container, nullptr);
    // A detached proxy can still be marked once in a pass, but it has no container to walk, so
    // object 0 is not queued.
    EXPECT_TRUE(proxy->Mark(nullptr, 0));
    EXPECT_EQ(Queued(), 0);
}

