// Native ds entry points: event maps, adders and queue wrappers by handle, threads, and free-all.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/memory_manager.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "data/ds_queue.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Exercises the handle-based calls that build maps and queues, the destroy calls and the freeing
// of every table at once. Each test starts on the shared fixture's tables, takes integer handles
// from the create calls and looks the containers up again by handle to check what they hold.
// Handles are slot indices in one table per kind, so the tests depend on creation order: a
// destroyed slot is given out again, while the table's count stays where it was. The last test
// compares memory statistics around a full fill and free, which only balances if the helper
// releases its own string references.
struct DsNative : DsTablesFixture {};

} // namespace

TEST_F(DsNative, CreateDsMapBuildsTheEventMapAtTheLowestFreeHandle)
{
    // Two maps are made so that destroying the first leaves a hole below a live handle. With
    // handles 0 and 1, freeing 0 means the next map must come back as 0, not 2.
    int32_t first = DsMap_Create(), second = DsMap_Create();
    DsMap_Destroy(first);
    // Each entry is a key, a number and a text. A non-null text makes the value a string and the
    // number is ignored; a null text stores the number.
    int32_t h = CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", 3.0, nullptr);
    EXPECT_EQ(h, first);
    CDS_Map* map = DsMap_Get(h);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(map->m_table->mask, 255);
    EXPECT_EQ(Text(*MapValue(h, "type")), "audiogroup_load");
    ASSERT_EQ(RValue_Kind(MapValue(h, "group_id")), VALUE_REAL);
    EXPECT_EQ(MapValue(h, "group_id")->real, 3);

    // The hole is filled by now, so this map lands just past the second one.
    int32_t repeated = CreateDsMap(2, "id", 1.0, nullptr, "id", 2.0, nullptr);
    EXPECT_EQ(repeated, second + 1);
    EXPECT_EQ(DsMap_Get(repeated)->Size(), 1);
    EXPECT_EQ(MapValue(repeated, "id")->real, 1) << "a repeated key is ignored";
    int32_t empty = CreateDsMap(0);
    EXPECT_EQ(DsMap_Get(empty)->Size(), 0);

    // The array form uses the same key, number, text order. Of three entries two share "status",
    // so the size is 2 and the value stays 1, not 5.
    DsMapEntryInit entries[] = {{"status", 1, nullptr}, {"url", 0, "http://x"}, {"status", 5, nullptr}};
    int32_t typed = CreateDsMap(3, entries);
    EXPECT_EQ(DsMap_Get(typed)->Size(), 2);
    EXPECT_EQ(MapValue(typed, "status")->real, 1);
    EXPECT_EQ(Text(*MapValue(typed, "url")), "http://x");
}

TEST_F(DsNative, HandlesAreCheckedBeforeUse)
{
    int32_t h = CreateDsMap(1, "a", 1.0, nullptr);
    // Covers both ends of the range: negative handles, the first index past the newest map, and
    // one far beyond it.
    for (int32_t bad : {-1, -100, h + 1, 1000})
        EXPECT_EQ(DsMap_Get(bad), nullptr) << bad;

    EXPECT_TRUE(DsMap_TryAddReal(h, "b", 2));
    EXPECT_TRUE(DsMap_TryAddReal(h, "a", 9)) << "a present key is still a success";
    EXPECT_EQ(MapValue(h, "a")->real, 1) << "and keeps its old value";
    EXPECT_TRUE(DsMap_TryAddString(h, "c", "text"));
    EXPECT_TRUE(DsMap_TryAddString(h, "a", "other"));
    EXPECT_EQ(Text(*MapValue(h, "c")), "text");
    EXPECT_EQ(MapValue(h, "a")->real, 1);
    EXPECT_FALSE(DsMap_TryAddReal(h, nullptr, 1));
    EXPECT_FALSE(DsMap_TryAddString(-1, "x", "y"));
    DsMap_Destroy(h);
    EXPECT_FALSE(DsMap_TryAddReal(h, "d", 1)) << "a destroyed map";
    EXPECT_FALSE(DsMap_TryAddString(h, "d", "e"));

    // Destroying an empty slot below the count does nothing; past the count raises.
    EXPECT_EQ(RaisedMessage([&] { DsMap_Destroy(h); }), "");
    // This test has made no list yet, so index 0 is already past the count and raises. After the
    // create and destroy below, the same index lies under the count with an empty slot, and
    // destroying it again is silent.
    EXPECT_EQ(RaisedMessage([&] { DsList_Destroy(0); }), "Data structure with index does not exist.");
    int32_t l = DsList_Create();
    DsList_Destroy(l);
    EXPECT_EQ(DsList_Get(l), nullptr);
    EXPECT_EQ(RaisedMessage([&] { DsList_Destroy(l); }), "");
}

TEST_F(DsNative, QueueWrappersEnqueueInOrderAndIgnoreNegativeHandles)
{
    int32_t q = DsQueue_Create();
    int marker = 0;
    // Values come in number and text pairs, and a non-null text wins over its number. The pointer
    // form below works the same way, so its second pair, with a null pointer, enqueues 4.
    DsQueue_EnqueueValues(q, 3, 7.0, nullptr, 0.0, "two", 3.0, nullptr);
    DsQueue_EnqueuePointers(q, 2, 0.0, static_cast<void*>(&marker), 4.0, static_cast<void*>(nullptr));
    // Three values and two pointers share one queue, and the dequeues below must return them in
    // that order.
    EXPECT_EQ(DsQueue_Size(q), 5);

    RValue out = V_Real(-1);
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(out.real, 7);
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(Text(out), "two");
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(out.real, 3);
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(out.kind, VALUE_PTR);
    EXPECT_EQ(out.ptr, &marker);
    EXPECT_EQ(out.flags & RVALUE_FLAG_OWNED, 0u) << "pointers are never owned";
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(out.real, 4);
    EXPECT_EQ(DsQueue_Size(q), 0);
    DsQueue_Dequeue(q, &out);
    EXPECT_EQ(out.real, 4) << "an empty queue leaves out alone";

    RValue untouched = V_Real(42);
    // A negative handle is ignored without raising: the output keeps 42 and the size reads 0. A
    // non-negative handle past the table, as q + 1 below, raises instead.
    DsQueue_Dequeue(-1, &untouched);
    EXPECT_EQ(untouched.real, 42);
    EXPECT_EQ(DsQueue_Size(-1), 0);
    DsQueue_EnqueueValues(-1, 1, 1.0, nullptr);
    DsQueue_Clear(-1);
    DsQueue_EnqueueValues(q, 1, 1.0, nullptr);
    DsQueue_Clear(q);
    EXPECT_EQ(DsQueue_Size(q), 0);
    EXPECT_EQ(RaisedMessage([&] { DsQueue_Size(q + 1); }), "Data structure with index does not exist.");
    RValue_Release(&out);
}

TEST_F(DsNative, ThreadsBuildingMapsWhileTheMainThreadCreatesAndDestroys)
{
    const int threads = 4, perThread = 200;
    // Sized before the threads start, so each worker appends only to its own inner vector and
    // needs no lock for it.
    std::vector<std::vector<int32_t>> made(threads);
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Workers spin until the flag is set, so that they build maps at the same time as the
            // main loop rather than finishing while later threads are still starting.
            while (!go) {
            }
            for (int i = 0; i < perThread; ++i) {
                std::string tag = std::to_string(t) + ":" + std::to_string(i);
                // The tag string dies at the end of this pass, yet its text is compared after the
                // join, so the map must hold its own copy.
                made[t].push_back(CreateDsMap(2, "tag", 0.0, tag.c_str(), "n", double(i), nullptr));
            }
        });
    }
    go = true;
    for (int i = 0; i < 400; ++i) {
        // Holds the lock across the create and the possible destroy, and lets go at the end of
        // each pass. Even passes free their slot again, so slots are reused while the workers run.
        DsMutexGuard lock;
        int32_t h = DsMap_Create();
        if (i % 2 == 0)
            DsMap_Destroy(h);
    }
    // All workers must be finished before the handle vectors and the table count are read below
    // without a lock.
    for (std::thread& w : workers)
        w.join();
    std::vector<int> owners(g_DsMaps.count, 0);
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            int32_t h = made[t][i];
            ASSERT_GE(h, 0);
            ASSERT_LT(h, g_DsMaps.count);
            // Counts how often each handle was given out; a second owner would mean two threads
            // got the same slot.
            EXPECT_EQ(++owners[h], 1) << "handle " << h << " given twice";
            ASSERT_NE(DsMap_Get(h), nullptr);
            EXPECT_EQ(DsMap_Get(h)->Size(), 2);
            EXPECT_EQ(Text(*MapValue(h, "tag")), std::to_string(t) + ":" + std::to_string(i));
            EXPECT_EQ(MapValue(h, "n")->real, i);
        }
    }
    // Workers leave 4 * 200 = 800 maps, and the main loop keeps the 200 from its odd passes, so
    // 1000 are live.
    EXPECT_EQ(DsMap_CountLive(), threads * perThread + 200);
}

// Containers of every kind, a destroyed map, and a map holding a marked map and list.
static void FillEveryTable()
{
    int32_t kept = DsMap_Create();
    int32_t gone = DsMap_Create();
    int32_t holder = DsMap_Create();
    int32_t nestedMap = DsMap_Create();
    int32_t nestedList = DsList_Create();
    DsList_Create();
    // Destroyed only after the later maps exist, so the hole stays in the middle of the table and
    // free-all has to step over it.
    DsMap_Destroy(gone);
    RValue k1 = V_String("m"), k2 = V_String("l"), v = V_String("held");
    RValue mm = Marked(nestedMap, DS_MARK_MAP), ml = Marked(nestedList, DS_MARK_LIST);
    DsMap_Get(holder)->Add(&k1, &mm);
    DsMap_Get(holder)->Add(&k2, &ml);
    DsMap_Get(kept)->Add(&k1, &v);
    // The maps keep their own references, so the local ones must be dropped here or the block
    // count in the leak check would not return to its start.
    RValue_Release(&k1);
    RValue_Release(&k2);
    RValue_Release(&v);
    int32_t q = DsQueue_Create();
    DsQueue_EnqueueValues(q, 1, 0.0, "x");
    DsStack_Create();
    DsPriority_Create();
    RValue cell = V_String("cell");
    DsGrid_Get(DsGrid_Create(3, 3))->SetCell(1, 1, &cell);
    RValue_Release(&cell);
    // Points the global at a live map, so the test can see free-all reset it to -1.
    g_AsyncLoadMap = holder;
}

TEST_F(DsNative, FreeAllEmptiesEveryTableAndLeaksNothing)
{
    FillEveryTable();
    EXPECT_EQ(RaisedMessage([] { DS_FreeAll(); }), "");
    for (int32_t kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
        DsTable* table = DsTable_OfKind(kind);
        // Free-all empties the slots but keeps the count, so a count above zero also proves that
        // the fill reached this kind.
        EXPECT_GT(table->count, 0) << kind;
        EXPECT_EQ(DsTable_CountLive(table), 0) << kind;
    }
    EXPECT_EQ(g_AsyncLoadMap, -1);
    EXPECT_EQ(RaisedMessage([] { DS_FreeAll(); }), "") << "again: nothing left, nothing raised";

    // A second round, after one-time allocations, gives back every block it takes.
    DsTablesFixture::Reset();
    MemoryStats before = MemoryManager::GetStats();
    FillEveryTable();
    DS_FreeAll();
    // Brings the tables back to the state in which the first statistics were taken; without it the
    // two readings would not be comparable.
    DsTablesFixture::Reset();
    MemoryStats after = MemoryManager::GetStats();
    EXPECT_EQ(after.blockCount, before.blockCount);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
}
