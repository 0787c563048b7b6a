// Result maps and lists built natively, the locked adders, and their use from worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/ds_builtins.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Checks maps and lists built through native calls, first on one thread and then with workers
// adding at the same time. A single-threaded part fills containers with the typed adders and reads
// them back, then destroys a root to see what goes with it. The threaded parts share one map
// between the workers and the main thread's builtins, and then check that a builtin that throws
// leaves the lock free. Handles index the tables the fixture provides, so a handle just above the
// ones made here stands for a container that does not exist.
struct DsResultMaps : DsTablesFixture {};

} // namespace

TEST_F(DsResultMaps, AddersNeverReplace)
{
    int32_t m = DsMap_Create();
    DsMap_AddInt(m, "n", 1);
    DsMap_AddInt(m, "n", 2);
    EXPECT_EQ(MapValue(m, "n")->real, 1) << "the first value stays";
    DsMap_AddInt64(m, "big", int64_t{1} << 40);
    DsMap_AddString(m, "s", "text");
    DsMap_AddReal(m, "r", 0.5);
    int pointee = 0;
    // The pointer is to a local variable, so the map may only store it; the missing owned flag is
    // what keeps DsMap_Clear from releasing it.
    DsMap_AddPtr(m, "p", &pointee);
    EXPECT_EQ(MapValue(m, "big")->kind, VALUE_INT64);
    EXPECT_EQ(Text(*MapValue(m, "s")), "text");
    EXPECT_EQ(MapValue(m, "p")->ptr, &pointee);
    EXPECT_EQ(MapValue(m, "p")->flags & RVALUE_FLAG_OWNED, 0u) << "not owned by the map";
    DsMap_Clear(m);
    EXPECT_EQ(DsMap_Get(m)->Size(), 0);

    EXPECT_TRUE(DsMap_AddRealLocked(m, "a", 1));
    EXPECT_FALSE(DsMap_AddStringLocked(m, "a", "x")) << "present: kept";
    EXPECT_TRUE(DsMap_AddInt64Locked(m, "i", 7));
    EXPECT_TRUE(DsMap_AddRealRealKeyLocked(m, 3, 4));
    EXPECT_TRUE(DsMap_AddStringRealKeyLocked(m, 5, "five"));
    RValue v = V_String("copied");
    // The map takes its own hold on the string: the caller's value is released on the next line
    // and the text is still read back below.
    EXPECT_TRUE(DsMap_AddValueLocked(m, "v", &v));
    RValue_Release(&v);
    EXPECT_EQ(MapValue(m, "a")->real, 1);
    EXPECT_EQ(Text(*MapValue(m, "v")), "copied");
    RValue five = V_Real(5);
    EXPECT_EQ(Text(DsMap_Get(m)->Find(&five)->value), "five");
    // The keys are a, i, 3, 5 and v; the refused second add of a does not count.
    EXPECT_EQ(DsMap_Get(m)->Size(), 5);

    RValue key = V_Real(1);
    // This adder names the failing index in its message, unlike the list calls in the next test.
    EXPECT_EQ(RaisedMessage([&] { DsMap_AddByIndex(m + 1, &key, &key); }),
              "Data structure with index " + std::to_string(m + 1) + ", does not exist");
    EXPECT_TRUE(DsMap_AddByIndex(m, &key, &key));
}

TEST_F(DsResultMaps, ListsAndOwnership)
{
    int32_t top = DsMap_Create();
    // No list exists yet, so index 3 is refused before the key is stored; an entry pointing at a
    // missing list would otherwise stay in the map.
    EXPECT_EQ(RaisedMessage([&] { DsMap_AddList(top, "results", 3); }), "Invalid list index for value");
    EXPECT_EQ(DsMap_Get(top)->Size(), 0) << "nothing added";

    int32_t list = DsList_Create();
    int32_t item = DsMap_Create();
    DsMap_AddString(item, "name", "first");
    // The list now refers to the map by its handle, which is why entry 0 reads as a number and not
    // as a string below.
    DsList_AddMap(list, item);
    DsList_AddString(list, "word");
    DsList_AddInt(list, 4);
    DsList_AddInt64(list, 5);
    DsList_AddReal(list, 2.5);
    EXPECT_EQ(DsList_Size(list), 5);
    EXPECT_EQ(F_DsListSize(list), 5);
    EXPECT_EQ(RaisedMessage([&] { F_DsListSize(list + 1); }), "Data structure with index does not exist.");
    {
        // Within this scope the error no longer throws, so the call returns and its fallback
        // result of 0 can be seen.
        CatchingScope catching;
        EXPECT_EQ(F_DsListSize(list + 1), 0);
    }
    EXPECT_EQ(DsList_GetString(list, 0), nullptr) << "a number";
    EXPECT_STREQ(DsList_GetString(list, 1), "word");
    EXPECT_EQ(DsList_GetReal(list, 4), 2.5);
    EXPECT_EQ(DsList_GetReal(list, 5), 0) << "past the end";
    EXPECT_EQ(DsList_GetReal(list, -1), 0);
    EXPECT_EQ(RaisedMessage([&] { DsList_AddInt(list + 1, 1); }), "Data structure with index does not exist.");

    DsMap_AddList(top, "results", list);
    // The mark on the kind tells a nested list from a plain number; destroying the parent follows
    // it down to the list and on to the map inside.
    EXPECT_TRUE(MapValue(top, "results")->kind & DS_MARK_LIST);
    Call("ds_map_destroy", {V_Real(top)});
    EXPECT_EQ(Ds_Exists(list, DS_KIND_LIST), 0) << "the whole tree goes";
    EXPECT_EQ(Ds_Exists(item, DS_KIND_MAP), 0);

    // The same cascade with a list as the root instead of a map.
    int32_t l = DsList_Create(), m = DsMap_Create();
    DsList_AddMap(l, m);
    Call("ds_list_destroy", {V_Real(l)});
    EXPECT_EQ(Ds_Exists(m, DS_KIND_MAP), 0);
    DsList_Clear(DsList_Create());
}

// Workers add to shared maps and make maps of their own while the main thread runs map builtins.
TEST_F(DsResultMaps, WorkerThreadsAndMapBuiltins)
{
    const int threads = 4, perThread = 150;
    int32_t shared = DsMap_Create();
    // Sized before the threads start, and worker t appends only to made[t], so these vectors need
    // no lock.
    std::vector<std::vector<int32_t>> made(threads);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            // Start gate: the count reaches 5 only when the main thread adds itself after seeing
            // all four workers, so both sides begin together.
            while (ready < threads + 1) {
            }
            EXPECT_FALSE(DsMap_AddStringLocked(-1, "dead", "map")) << "frees its texts on this thread";
            for (int i = 0; i < perThread; ++i) {
                std::string key = std::to_string(t) + ":" + std::to_string(i);
                DsMap_AddRealLocked(shared, ("r" + key).c_str(), i);
                DsMap_AddStringLocked(shared, ("s" + key).c_str(), key.c_str());
                made[t].push_back(CreateDsMap(1, "n", double(i), nullptr));
            }
        });
    }
    while (ready < threads) {
    }
    ++ready;
    std::vector<int32_t> mine;
    for (int i = 0; i < 300; ++i) {
        double h = CallReal("ds_map_create");
        mine.push_back(static_cast<int32_t>(h));
        Call("ds_map_set", {V_Real(h), V_Real(i), V_Real(i)});
        CallReal("ds_map_size", {V_Real(shared)});
        // Destroying every third map frees handles while workers are creating maps, so reuse is
        // exercised. The handle leaves mine because a later create, on either side, may rightly be
        // given it again; 200 of the 300 stay.
        if (i % 3 == 0) {
            Call("ds_map_destroy", {V_Real(h)});
            mine.pop_back();
        }
    }
    for (std::thread& w : workers)
        w.join();

    // With the workers joined the map can be read without the lock. It should hold 4 * 150 * 2 =
    // 1200 entries, one "r" and one "s" key per step.
    EXPECT_EQ(DsMap_Get(shared)->Size(), threads * perThread * 2) << "every entry arrived";
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            std::string key = std::to_string(t) + ":" + std::to_string(i);
            ASSERT_NE(MapValue(shared, ("r" + key).c_str()), nullptr) << key;
            EXPECT_EQ(MapValue(shared, ("r" + key).c_str())->real, i);
            EXPECT_EQ(Text(*MapValue(shared, ("s" + key).c_str())), key);
        }
    }
    // One counter per table row; a second increment means two live maps were given the same
    // handle. The range checks come before a worker's handle is used as an index.
    std::vector<int> owners(g_DsMaps.count, 0);
    for (int t = 0; t < threads; ++t) {
        for (int32_t h : made[t]) {
            ASSERT_GE(h, 0);
            ASSERT_LT(h, g_DsMaps.count);
            EXPECT_EQ(++owners[h], 1) << "handle " << h << " given twice";
        }
    }
    for (int32_t h : mine)
        EXPECT_EQ(++owners[h], 1) << "handle " << h << " given twice";
}

// A map builtin that raises leaves by a thrown error; the lock must go with it.
TEST_F(DsResultMaps, RaisingBuiltinReleasesTheLock)
{
    int32_t m = DsMap_Create();
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_find_value", {V_Real(m + 5), V_Real(0)}); }),
              "Data structure with index does not exist.");
    EXPECT_EQ(RaisedMessage([&] { Call("ds_map_replace_map", {V_Real(m), V_Real(0), V_Real(m)}); }),
              "Unable to use same map for replace");
    std::atomic<bool> added{false}, done{false};
    // The add runs on another thread because a lock left behind by the main thread would show up
    // there as a wait.
    std::thread other([&] {
        added = DsMap_AddRealLocked(m, "after", 1);
        done = true;
    });
    // The wait is bounded, so a lock that is still held gives a failure after ten seconds instead
    // of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done) {
        ADD_FAILURE() << "the lock was still held by the main thread";
        // One unlock for each of the two raising calls above; without them the other thread would
        // stay blocked and the join would not return.
        DsMutex_Unlock();
        DsMutex_Unlock();
    }
    other.join();
    EXPECT_TRUE(added) << "another thread took the lock";
}
