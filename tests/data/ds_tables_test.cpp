// The handle tables: lowest-free reuse, growth by 16, validity, destroy rules, counts and ds_exists.
#include "data/ds_native.h"

#include <gtest/gtest.h>

#include "data/ds_list.h"
#include "data/ds_map.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {
// The tests drive the handle tables through the create, destroy and lookup calls, then read back
// slot numbers, capacities and live counts. Handles are plain indexes, so the literal numbers hold
// only if a test starts with empty tables. Script errors are caught by RaisedMessage, where an
// empty string means that none was raised.
struct DsTables : DsTablesFixture {};
} // namespace

TEST_F(DsTables, LowestFreeSlotFirstAndGrowthBy16)
{
    EXPECT_EQ(DsList_Create(), 0);
    EXPECT_EQ(DsList_Create(), 1);
    EXPECT_EQ(DsList_Create(), 2);
    // Slot 1 now lies empty between 0 and 2, so the next list takes it and the one after goes on
    // at 3.
    DsTable_Destroy(DS_KIND_LIST, 1);
    EXPECT_EQ(DsList_Create(), 1);
    EXPECT_EQ(DsList_Create(), 3);

    for (int i = 0; i < 16; ++i)
        DsStack_Create();
    // Sixteen stacks fill the table exactly; the seventeenth needs room and takes the capacity
    // from 16 to 32.
    EXPECT_EQ(g_DsStacks.capacity, 16);
    DsStack_Create();
    EXPECT_EQ(g_DsStacks.capacity, 32);
    EXPECT_EQ(g_DsStacks.count, 17);

    int32_t index = DsMap_NewIndex();
    EXPECT_EQ(DsMap_Get(index), nullptr) << "the slot is left for the caller";
    EXPECT_EQ(DsMap_NewIndex(), index) << "and is still free";
    // Storing a pointer is what claims the slot; until then a second DsMap_NewIndex returns the
    // same index.
    g_DsMaps.items[index] = new CDS_Map();
    EXPECT_EQ(DsMap_NewIndex(), index + 1);
}

TEST_F(DsTables, DestroyRulesPerKind)
{
    const char* missing = "Data structure with index does not exist.";
    int32_t l = DsList_Create(), m = DsMap_Create();
    DsTable_Destroy(DS_KIND_LIST, l);
    EXPECT_EQ(RaisedMessage([&] { DsTable_Destroy(DS_KIND_LIST, l); }), "") << "a destroyed list slot: nothing";
    DsTable_Destroy(DS_KIND_MAP, m);
    EXPECT_EQ(RaisedMessage([&] { DsTable_Destroy(DS_KIND_MAP, m); }), "");
    EXPECT_EQ(RaisedMessage([&] { DsTable_Destroy(DS_KIND_LIST, 5); }), missing);
    EXPECT_EQ(RaisedMessage([&] { DsTable_Destroy(DS_KIND_MAP, -1); }), missing);

    // For these four kinds a second destroy raises, where lists and maps stay silent.
    int32_t creators[] = {DsStack_Create(), DsQueue_Create(), DsPriority_Create(), DsGrid_Create(2, 2)};
    int32_t kinds[] = {DS_KIND_STACK, DS_KIND_QUEUE, DS_KIND_PRIORITY, DS_KIND_GRID};
    for (int i = 0; i < 4; ++i) {
        DsTable_Destroy(kinds[i], creators[i]);
        EXPECT_EQ(RaisedMessage([&] { DsTable_Destroy(kinds[i], creators[i]); }), missing) << kinds[i];
    }
    // An emptied list slot, passed over in silence by DsTable_Destroy, still raises here.
    EXPECT_EQ(RaisedMessage([&] { DsList_GetOrError(l); }), missing);
    int32_t live = DsList_Create();
    EXPECT_EQ(DsList_GetOrError(live), DsList_Get(live));
}

TEST_F(DsTables, ExistsAndCounts)
{
    EXPECT_EQ(Ds_Exists(0, DS_KIND_LIST), 0);
    int32_t l = DsList_Create();
    EXPECT_EQ(Ds_Exists(l, DS_KIND_LIST), 1);
    EXPECT_EQ(Ds_Exists(l, DS_KIND_MAP), 0);
    EXPECT_EQ(Ds_Exists(0, 7), 0);
    EXPECT_EQ(Ds_Exists(-1, DS_KIND_MAP), 0);
    EXPECT_EQ(Ds_Exists(1, DS_KIND_LIST), 0);
    DsTable_Destroy(DS_KIND_LIST, l);
    EXPECT_EQ(Ds_Exists(0, DS_KIND_LIST), 0);

    DsMap_Create();
    int32_t m = DsMap_Create();
    DsTable_Destroy(DS_KIND_MAP, m);
    EXPECT_EQ(DsMap_CountLive(), 1);
    EXPECT_EQ(DsList_CountLive(), 0);
    DsGrid_Create(1, 1);
    DsQueue_Create();
    // Starting at -1 shows that the table getters write the count, even when no stack was made and
    // the stack table comes back null.
    int32_t count = -1;
    CDS_Container** grids = DsGrid_GetTable(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(grids[0]->m_kind, int32_t(DS_KIND_GRID));
    EXPECT_EQ(DsQueue_GetTable(&count)[0]->m_kind, int32_t(DS_KIND_QUEUE));
    EXPECT_EQ(DsStack_GetTable(&count), nullptr);
    EXPECT_EQ(count, 0);
}
