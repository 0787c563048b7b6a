// Instances as roots: they live through collections of every generation and on the collector thread
// while rooted, and go once unrooted, whichever place in the container's list they held.
#include <gtest/gtest.h>

#include <vector>

#include "support/collector_fixture.h"
#include "instance/instance.h"

namespace {

using GCInstanceRoots = CollectorTest;

// Registered at any slot: a collection of the older generations packs the slots.
bool InTable(const ZyObjectBase* object)
{
    for (int32_t slot = 0; slot < g_GCObjectTable.capacity; slot++)
        if (g_GCObjectTable.objects[slot] == object)
            return true;
    return false;
}

CInstance* RootedInstance(int32_t id, ZyObjectBase* held)
{
    auto* instance = new CInstance(0, 0, id, -1, false);
    Instance_Adopt(instance);
    Instance_AddRoot(instance);
    // A struct only the instance holds: it must live exactly as long as its instance.
    RValue* slot = instance->GetOrAddSlot(7);
    slot->obj = held;
    slot->kind = VALUE_OBJECT;
    GC_WriteBarrier(instance, held);
    return instance;
}

TEST_F(GCInstanceRoots, RootedInstancesAndWhatTheyHoldLiveUnrootedOnesGo)
{
    struct Case {
        const char* name;
        std::vector<int> dropped; // positions among six rooted instances
        int32_t generation;       // of the collections; -1 runs the collector thread's whole collection
        bool rootTwice;
    } cases[] = {
        {"none dropped, young collection", {}, 0, false},
        {"the first and the last, young collection", {0, 5}, 0, false},
        {"the middle ones, rooted twice, generation 1", {2, 3}, 1, true},
        {"the first and the last", {0, 5}, 4, false},
        {"the middle ones, rooted twice", {2, 3}, 4, true},
        {"every one", {0, 1, 2, 3, 4, 5}, 4, false},
        {"the last then the first, on the collector thread", {5, 0}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.generation < 0)
            UseThread();
        std::vector<CInstance*> instances;
        std::vector<ZyObjectBase*> held;
        for (int32_t i = 0; i < 6; i++) {
            held.push_back(NewStruct());
            instances.push_back(RootedInstance(100 + i, held.back()));
            if (c.rootTwice)
                Instance_AddRoot(instances.back());
        }
        EXPECT_EQ(m_container->m_instanceCount, 6);
        for (int position : c.dropped)
            Instance_RemoveRoot(instances[size_t(position)]);
        EXPECT_EQ(m_container->m_instanceCount, 6 - int32_t(c.dropped.size()));
        if (c.generation < 0)
            GC_CollectAll();
        else
            GC_Collect(c.generation);
        // A second collection: what the first promoted or remembered is looked at again.
        if (c.generation < 0)
            GC_CollectAll();
        else
            GC_Collect(c.generation);
        for (size_t i = 0; i < instances.size(); i++) {
            bool dropped = false;
            for (int position : c.dropped)
                dropped |= size_t(position) == i;
            EXPECT_EQ(InTable(instances[i]), !dropped) << "instance " << i;
            EXPECT_EQ(InTable(held[i]), !dropped) << "its struct " << i;
        }
        // The rest leave as a room ends them.
        for (size_t i = 0; i < instances.size(); i++)
            if (InTable(instances[i]))
                Instance_Delete(instances[i]);
        EXPECT_EQ(m_container->m_instanceCount, 0);
        if (g_GCSettings.freeMode) {
            GC_WaitForThread();
            GC_MergeThreadResults();
            GC_SetFreeMode(false);
        }
        GC_CollectAll();
    }
}

// The sweep asks for the lines of objects ahead of the one it frees: whatever the runs of dead and
// live instances around each other and the range's end, exactly the unrooted ones and what only they
// hold go.
TEST_F(GCInstanceRoots, ASweepEndsExactlyTheUnrootedWhereverTheyLie)
{
    struct Case {
        const char* name;
        bool (*rooted)(int32_t i);
    } cases[] = {
        {"all dropped", [](int32_t) { return false; }},
        {"every other one", [](int32_t i) { return i % 2 == 0; }},
        {"runs of seven dropped between nine kept", [](int32_t i) { return i % 16 >= 7; }},
        {"runs of seventeen dropped", [](int32_t i) { return i % 20 >= 17; }},
        {"only the first dropped", [](int32_t i) { return i != 0; }},
        {"only the last dropped", [](int32_t i) { return i != 39; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CInstance*> instances;
        std::vector<ZyObjectBase*> held;
        for (int32_t i = 0; i < 40; i++) {
            held.push_back(NewStruct());
            instances.push_back(RootedInstance(200 + i, held.back()));
        }
        for (int32_t i = 0; i < 40; i++)
            if (!c.rooted(i))
                Instance_RemoveRoot(instances[size_t(i)]);
        GC_Collect(4);
        GC_Collect(4);
        for (int32_t i = 0; i < 40; i++) {
            EXPECT_EQ(InTable(instances[size_t(i)]), c.rooted(i)) << "instance " << i;
            EXPECT_EQ(InTable(held[size_t(i)]), c.rooted(i)) << "its struct " << i;
        }
        for (int32_t i = 0; i < 40; i++)
            if (c.rooted(i))
                Instance_Delete(instances[size_t(i)]);
        GC_CollectAll();
        EXPECT_EQ(m_container->m_instanceCount, 0);
    }
}

// An unrooted instance that an older object still holds lives through young collections with what it
// holds, and goes once that holder lets it go.
TEST_F(GCInstanceRoots, AnUnrootedInstanceAnOlderObjectHoldsLivesUntilLetGo)
{
    ZyObjectBase* held = NewStruct();
    CInstance* instance = RootedInstance(1, held);
    g_GCNewObjectGeneration = 4;
    ZyObjectBase* holder = NewStruct();
    g_GCNewObjectGeneration = 0;
    GC_AddRoot(holder);
    RValue* slot = holder->GetOrAddSlot(3);
    slot->obj = instance;
    slot->kind = VALUE_OBJECT;
    GC_WriteBarrier(holder, instance);
    Instance_RemoveRoot(instance);
    GC_Collect(0);
    GC_Collect(0);
    EXPECT_TRUE(InTable(instance));
    EXPECT_TRUE(InTable(held));
    slot->kind = VALUE_UNDEFINED;
    slot->obj = nullptr;
    GC_RemoveRoot(holder);
    GC_CollectAll();
    EXPECT_FALSE(InTable(instance));
    EXPECT_FALSE(InTable(held));
}

// An instance ended while still rooted (by a holder without a room) leaves the container with it, so a
// later collection never reads the freed record.
TEST_F(GCInstanceRoots, AnInstanceEndedWhileRootedLeavesTheContainer)
{
    ZyObjectBase* a = NewStruct();
    ZyObjectBase* b = NewStruct();
    CInstance* first = RootedInstance(1, a);
    CInstance* second = RootedInstance(2, b);
    GC_RemoveFromGenerations(first);
    ZyObjectBase::DestroyWithoutDispose(first, false);
    EXPECT_EQ(m_container->m_instanceCount, 1);
    EXPECT_EQ(m_container->m_instances[second->m_rootIndex], second);
    GC_CollectAll();
    EXPECT_TRUE(InTable(second));
    EXPECT_TRUE(InTable(b));
    EXPECT_FALSE(InTable(a));
    Instance_Delete(second);
    GC_CollectAll();
}

// Removals leave holes that later additions pack away: every instance still rooted keeps an entry at the
// place it was told, and lives with what it holds; every one unrooted goes. Each case first fills the
// list to its capacity, so the additions after the drops meet a full list.
TEST_F(GCInstanceRoots, RootsKeepTheirPlacesThroughHolesAndPacking)
{
    struct Case {
        const char* name;
        bool (*dropped)(int32_t position, int32_t full);
        int32_t (*added)(int32_t full);
    } cases[] = {
        {"the oldest half, then more than it freed: packed, then grown",
         [](int32_t p, int32_t full) { return p < full / 2; }, [](int32_t full) { return full / 2 + 1; }},
        {"every other one, then as many", [](int32_t p, int32_t) { return p % 2 == 0; },
         [](int32_t full) { return full / 2; }},
        {"the newest three: the end gives back its holes", [](int32_t p, int32_t full) { return p >= full - 3; },
         [](int32_t) { return 3; }},
        {"every one, then a few", [](int32_t, int32_t) { return true; }, [](int32_t) { return 5; }},
        {"one hole is too few to pack: the list grows", [](int32_t p, int32_t) { return p == 5; },
         [](int32_t) { return 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CInstance*> instances;
        std::vector<ZyObjectBase*> held;
        auto root = [&](int32_t id) {
            held.push_back(NewStruct());
            instances.push_back(RootedInstance(id, held.back()));
        };
        root(100);
        int32_t full = m_container->m_instanceCapacity;
        for (int32_t i = 1; i < full; i++)
            root(100 + i);
        ASSERT_EQ(m_container->m_instanceEnd, full);
        std::vector<bool> rooted(instances.size(), true);
        for (int32_t i = full - 1; i >= 0; i--) {
            if (c.dropped(i, full)) {
                Instance_RemoveRoot(instances[size_t(i)]);
                rooted[size_t(i)] = false;
            }
        }
        for (int32_t i = 0; i < c.added(full); i++) {
            root(1000 + i);
            rooted.push_back(true);
        }
        int32_t live = 0;
        for (size_t i = 0; i < instances.size(); i++) {
            if (!rooted[i]) {
                EXPECT_EQ(instances[i]->m_rootIndex, -1) << "instance " << i;
                continue;
            }
            live++;
            int32_t place = instances[i]->m_rootIndex;
            ASSERT_GE(place, 0) << "instance " << i;
            ASSERT_LT(place, m_container->m_instanceEnd) << "instance " << i;
            EXPECT_EQ(m_container->m_instances[place], instances[i]) << "instance " << i;
        }
        EXPECT_EQ(m_container->m_instanceCount, live);
        EXPECT_LE(m_container->m_instanceEnd, m_container->m_instanceCapacity);
        GC_CollectAll();
        for (size_t i = 0; i < instances.size(); i++) {
            EXPECT_EQ(InTable(instances[i]), bool(rooted[i])) << "instance " << i;
            EXPECT_EQ(InTable(held[i]), bool(rooted[i])) << "its struct " << i;
        }
        for (size_t i = 0; i < instances.size(); i++)
            if (rooted[i])
                Instance_Delete(instances[i]);
        EXPECT_EQ(m_container->m_instanceCount, 0);
        EXPECT_EQ(m_container->m_instanceEnd, 0);
        GC_CollectAll();
    }
}

} // namespace
