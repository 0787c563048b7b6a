// A container keeps what it holds alive through real collections, and lets it go once cleared.
#include <gtest/gtest.h>

#include "support/collector_fixture.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "support/ds_values.h"

namespace {

// Checks that an object held only by a list outlives real collections and goes once the list is
// cleared. It runs with and without the collector's thread, as the parameter says.
struct DsSurvival : CollectorTest, ::testing::WithParamInterface<bool> {
    void SetUp() override
    {
        CollectorTest::SetUp();
        dstest::DsTablesFixture::Reset();
        if (GetParam())
            UseThread();
    }
    void TearDown() override
    {
        // The tables let go of their contents before the collector fixture is taken down.
        dstest::DsTablesFixture::Reset();
        CollectorTest::TearDown();
    }
    static void Collect()
    {
        GC_Collect(0);
        // In this mode the thread's results must be merged before the object's state is checked.
        if (g_GCSettings.freeMode) {
            GC_WaitForThread();
            GC_MergeThreadResults();
        }
    }
};

TEST_P(DsSurvival, AStructHeldOnlyByAListLivesUntilTheListIsCleared)
{
    CDS_List* list = DsList_Get(DsList_Create());
    ASSERT_NE(list, nullptr);
    ZyObjectBase* held = NewStruct();
    held->AddString("name", "kept", 0);
    // Remembered now, because the object may be gone when the last check asks about it.
    int32_t slot = held->m_collectorSlot;
    RValue value = dstest::Kind(VALUE_OBJECT, held);
    list->Add(&value);

    for (int i = 0; i < 3; i++) {
        Collect();
        ASSERT_TRUE(Registered(held, slot)) << "collection " << i;
    }
    EXPECT_STREQ(held->FindValue("name")->str->text, "kept");

    list->Clear();
    // The object has to be gone after two collections, not after the first.
    Collect();
    Collect();
    EXPECT_FALSE(Registered(held, slot));
}

INSTANTIATE_TEST_SUITE_P(FreeMode, DsSurvival, ::testing::Values(false, true));

} // namespace
