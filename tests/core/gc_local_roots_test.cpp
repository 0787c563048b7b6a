// Native locals as roots: values and object pointers held in local-root scopes live through collections
// and are reclaimed once their scopes end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/collector_fixture.h"
#include "core/gc.h"
#include "core/gc_table.h"
#include "core/rvalue.h"

namespace {

using GCLocalRoots = CollectorTest;

// Whether the table still holds the object, wherever promotion moved it (nothing is made between a
// collection and this look, so a freed object's memory is not handed out again meanwhile).
bool Live(const ZyObjectBase* object)
{
    for (int32_t i = 0; i < g_GCObjectTable.capacity; i++)
        if (g_GCObjectTable.objects[i] == object)
            return true;
    return false;
}

TEST_F(GCLocalRoots, ValueAndObjectLocalsLiveWhileTheirScopesLast)
{
    ZyObjectBase* held = NewStruct();
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    {
        RValue value;
        value.v64 = 0;
        value.flags = 0;
        value.kind = VALUE_ARRAY;
        value.arr = array;
        GCLocalRoot keepValue(&value);
        GCLocalRoot keepObject(&held);
        GC_CollectAll();
        EXPECT_TRUE(Live(held));
        EXPECT_TRUE(Live(array));
    }
    EXPECT_EQ(t_GCLocalRoots.count, 0);
    GC_CollectAll();
    EXPECT_FALSE(Live(held));
    EXPECT_FALSE(Live(array));
}

TEST_F(GCLocalRoots, ARootMarksWhatItsLocalHoldsAtTheCollection)
{
    ZyObjectBase* first = NewStruct();
    ZyObjectBase* local = first;
    GCLocalRoot keep(&local);
    ZyObjectBase* second = NewStruct();
    local = second;
    GC_CollectAll();
    EXPECT_FALSE(Live(first));
    EXPECT_TRUE(Live(second));
    local = nullptr; // a null local is no root and no fault
    GC_CollectAll();
    EXPECT_FALSE(Live(second));
}

TEST_F(GCLocalRoots, RootsNestDeeperThanTheFirstCapacity)
{
    constexpr int kDepth = 1000;
    std::vector<ZyObjectBase*> objects(kDepth);
    std::vector<std::unique_ptr<GCLocalRoot>> scopes;
    for (int i = 0; i < kDepth; i++) {
        objects[i] = NewStruct();
        scopes.push_back(std::make_unique<GCLocalRoot>(&objects[i]));
    }
    GC_CollectAll();
    int kept = 0;
    for (int i = 0; i < kDepth; i++)
        kept += Live(objects[i]) ? 1 : 0;
    EXPECT_EQ(kept, kDepth);
    while (!scopes.empty())
        scopes.pop_back(); // innermost first, as locals end
    EXPECT_EQ(t_GCLocalRoots.count, 0);
}

} // namespace
