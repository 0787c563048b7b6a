// Collector thread: frees on the worker, merges on the main thread, pacing, start failure.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <string>

#include "support/collector_fixture.h"
#include "core/gc_deferred.h"
#include "core/property_map.h"
#include "core/string_record.h"
#include "core/thread.h"

namespace {

using GCThread = CollectorTest;

// Atomic because ThreadFree may raise it on the worker while the test body reads it on the main
// thread.
std::atomic<int> g_threadFrees;
// Goes true when a ThreadFree call runs on a thread other than g_mainThread. A test must store its
// own thread in g_mainThread before it collects, or the comparison means nothing.
std::atomic<bool> g_freedOffMain;
pthread_t g_mainThread;

// An object whose storage is its class's affair, like a resource proxy; it notes where it is freed.
class ProbeObject : public ZyObjectBase {
public:
    // The constructor registers the object with the collector, so a bare `new ProbeObject()` whose
    // pointer is dropped is not lost: without a root it is dead at the next collection, which
    // frees it.
    ProbeObject() : ZyObjectBase(0, VALUE_UNSET)
    {
        m_objectKind = OBJECT_KIND_NINESLICE;
        GC_RegisterNew(this);
    }
    void Free(bool keepSmallMap) override
    {
        // Passes no deferral record, where ThreadFree hands on the one it was given. Both then
        // delete the object themselves, so nothing may touch it after either call.
        FreeSlots(this, keepSmallMap, nullptr);
        delete this;
    }
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override
    {
        g_threadFrees++;
        if (!pthread_equal(pthread_self(), g_mainThread))
            g_freedOffMain = true;
        FreeSlots(this, keepSmallMap, record);
        delete this;
    }
};

// Reports its own destruction through the caller's counter, which must therefore outlive the
// object.
class Owned : public COwnedObject {
public:
    explicit Owned(int* deletions) : m_deletions(deletions) {}
    ~Owned() override { ++*m_deletions; }
    int* m_deletions;
};

} // namespace

TEST_F(GCThread, DeadObjectsAreFreedOnTheWorkerAndTheirStringsAtTheMerge)
{
    UseThread();
    // These globals outlive a single test, so they are set again before anything is collected.
    g_mainThread = pthread_self();
    g_threadFrees = 0;
    g_freedOffMain = false;
    RefString* text = RefString_Create("held twice");
    ZyObjectBase* dead = NewStruct();
    // The braces give the payload, then the flags, then the kind. The payload is filled in through
    // the member that fits the kind.
    RValue value{{0}, 0, VALUE_STRING};
    value.str = text;
    dead->AddValue("text", &value, 0); // the struct's reference and ours
    ASSERT_EQ(text->count, 2);
    new ProbeObject();

    GC_Collect(0);
    // The struct and the probe die in the same sweep and are handed over as one batch, so requests
    // leads by one and not by two.
    EXPECT_EQ(g_GCThread.requests.load(), g_GCThread.completed.load() + 1);
    // The worker's results may be read only after this wait; before it, g_threadFrees could still
    // be 0.
    GC_WaitForThread();
    EXPECT_EQ(g_threadFrees, 1);
    EXPECT_TRUE(g_freedOffMain);
    EXPECT_EQ(text->count, 2); // deferred: counts change on the main thread only
    GC_MergeThreadResults();
    EXPECT_EQ(text->count, 1);
    // Gives up the test's own reference, the last one after the merge dropped the struct's.
    RefString_Release(text);
}

TEST_F(GCThread, WithNothingHandedOverTheCountersStayEqual)
{
    UseThread();
    GC_WaitForThread(); // an earlier case's batch may still be on its way, and sets the time when done
    // Both counters are compared with this snapshot and not with fixed numbers, since earlier
    // tests in the same process may have raised them.
    int32_t requests = g_GCThread.requests.load();
    int32_t batchTime = g_GCThread.batchTime.load();
    Thread_Sleep(60); // a few worker iterations
    EXPECT_EQ(g_GCThread.batchTime.load(), batchTime);
    EXPECT_EQ(g_GCThread.completed.load(), requests);

    // The root keeps this struct alive, so the sweep has nothing to hand over and requests must
    // not move.
    GC_AddRoot(NewStruct());
    GC_Collect(0); // nothing dead
    Thread_Sleep(20);
    EXPECT_EQ(g_GCThread.requests.load(), requests);
    EXPECT_EQ(g_GCThread.completed.load(), requests);
    EXPECT_EQ(g_GCThread.batchTime.load(), 0); // a sweep that found nothing dead had no batch
}

TEST_F(GCThread, APooledStructFreedByTheThreadIsTheNextAllocation)
{
    UseThread();
    ZyObjectBase* dead = NewStruct();
    // A property and a class name are set so that anything left over from the old life would show
    // in the reused struct.
    dead->AddReal("x", 1.0, 0);
    ZyObjectBase::SetClassName(dead, "Old");
    GC_Collect(0);
    GC_WaitForThread();
    GC_MergeThreadResults();
    ZyObjectBase* next = NewStruct();
    // Compares addresses only; the old struct no longer exists here. The checks after it make sure
    // that name, map and flags are back to those of a new struct.
    EXPECT_EQ(next, dead);
    EXPECT_EQ(next->m_className, nullptr);
    EXPECT_EQ(next->m_propertyMap, nullptr);
    EXPECT_EQ(next->m_flags, uint32_t(OBJECT_FLAG_EXTENSIBLE));
}

TEST_F(GCThread, TheMergeReleasesWhatItCanAndReportsTheRest)
{
    // The record is filled by hand, with no worker involved, so that the merge also meets entries
    // it has to reject.
    GCDeferredRelease& record = g_GCDeferredRelease;
    int deletions = 0;
    RValue owned{{0}, RVALUE_FLAG_OWNED, VALUE_PTR};
    owned.ptr = new Owned(&deletions);
    RValue number{{0}, 0, VALUE_REAL};
    number.real = 2.5;
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    // A second reference keeps the array alive through the merge: the count goes from 2 to 1 and
    // can still be read afterwards.
    RefDynamicArrayOfRValue::IncRef(array);
    RValue arrayValue{{0}, 0, VALUE_ARRAY};
    arrayValue.arr = array;
    GCDeferredRelease_AddValue(&record, &owned, false);
    GCDeferredRelease_AddValue(&record, &number, false);
    GCDeferredRelease_AddValue(&record, &arrayValue, false);
    GCDeferredRelease_AddArray(&record, nullptr);

    testing::internal::CaptureStdout();
    GC_MergeThreadResults();
    std::string log = testing::internal::GetCapturedStdout();
    // The real number holds nothing to release and gives the first line, the null array gives the
    // second. The owned pointer and the array value pass without a message.
    EXPECT_EQ(log, "Invalid rval found in decref list\nNULL array found in free list\n");
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(RefDynamicArrayOfRValue::RefCount(array), 1);
    // The originals themselves must end up empty, the rejected number included, so that none still
    // names something already released.
    for (const RValue* v : {&owned, &number, &arrayValue}) {
        EXPECT_EQ(v->kind, uint32_t(VALUE_UNSET));
        EXPECT_EQ(v->v64, 0);
    }
    EXPECT_EQ(record.valueCount, 0);
    EXPECT_EQ(record.arrayCount, 0);
}

TEST_F(GCThread, DeferredCellsAndArraysComeBackAtTheMerge)
{
    UseThread();
    RefString* text = RefString_Create("element");
    ZyObjectBase* dead = NewStruct();
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::Create();
    // Three elements with the string in the middle one: the release has to walk past an element
    // without text to reach it.
    ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, 3));
    RValue element{{0}, 0, VALUE_STRING};
    element.str = text;
    RValue_InitCopy(RefDynamicArrayOfRValue::ElementAt(array, 1), &element);
    RValue arrayValue{{0}, 0, VALUE_ARRAY};
    arrayValue.arr = array;
    dead->AddValue("list", &arrayValue, 0);
    // Drops the creating reference, so the struct's property holds the last one and the array dies
    // with the struct.
    RefDynamicArrayOfRValue::DecRef(array);
    dead->AddString("name", "gone", 0);
    ASSERT_EQ(text->count, 2);

    RValue* recycledBefore = g_RecycledCells;
    GC_Collect(0);
    GC_WaitForThread();
    // The worker does not free the array itself; it waits in the record until the merge, which
    // then releases the string inside it and brings its count from 2 to 1.
    EXPECT_GT(g_GCDeferredRelease.arrayCount, 0);
    GC_MergeThreadResults();
    EXPECT_EQ(text->count, 1);
    EXPECT_NE(g_RecycledCells, recycledBefore); // the struct's two cells
    RefString_Release(text);
}

TEST_F(GCThread, FreeModeOffTakesEffectOnceMarkingCompletes)
{
    UseThread();
    // Two hundred rooted structs give the marking enough work that a single step under LateClock
    // leaves the collection in progress.
    for (int i = 0; i < 200; i++)
        GC_AddRoot(NewStruct());
    ZyObjectBase* dead = NewStruct();
    // Saved now because the struct cannot be read once it is freed; Registered needs the slot as
    // well as the pointer.
    int32_t slot = dead->m_collectorSlot;
    GC_SetClock(LateClock);
    GC_Collect(-1);
    ASSERT_TRUE(g_GCState.inProgress);
    GC_RequestFreeMode(false);
    // A request made in the middle of marking leaves the current mode alone. The steps below
    // finish the collection, and by then the mode has changed.
    EXPECT_TRUE(g_GCSettings.freeMode);
    int32_t requests = g_GCThread.requests.load();
    while (g_GCState.inProgress)
        GC_Collect(-1);
    EXPECT_FALSE(g_GCSettings.freeMode);
    EXPECT_FALSE(Registered(dead, slot));
    EXPECT_EQ(g_GCThread.requests.load(), requests); // destroyed at once, nothing handed over
}

TEST(GCThreadPacing, IntervalFollowsTheFrameRateAndNeverExceeds40ms)
{
    // Times are in microseconds. The rate is cut to a whole number first: 30.9 counts as 30 and
    // gives 1000000 / 30 = 33333. A rate of 20 would give 50000 and is capped at 40000, as are
    // rates below one. When not idle, the result is the smaller of that interval and `since`: 5000
    // stays 5000, 90000 becomes 16666.
    const struct {
        double fps;
        bool idle;
        int64_t since, interval;
    } rows[] = {
        {60.0, true, 5000, 16666},  {60.0, false, 5000, 5000},   {60.0, false, 90000, 16666},
        {1.5, true, 0, 40000},      {0.0, true, 0, 40000},       {-3.0, false, 100, 100},
        {30.9, true, 0, 33333},     {100.0, true, 0, 10000},     {20.0, true, 0, 40000},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GCThread_Interval(row.fps, row.idle, row.since), row.interval) << row.fps << " " << row.since;
}

TEST(GCThreadPacing, SleepApproachesTheTimeLeftAndNeverGoesNegative)
{
    // A sleep well short of the time left grows by a fiftieth of the gap: 7000 against 10000 adds
    // 3000 / 50 = 60. One of 8000 against 10000 is already too close and drops to 7000. With no
    // time left the answer is 0, whatever the sleep was.
    const struct {
        int64_t sleep, remaining, next;
    } rows[] = {
        {0, 10000, 200}, {8000, 10000, 7000}, {7000, 10000, 7060}, {6000, 10000, 6080},
        {0, -500, 0},    {300, -500, 0},      {0, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GCThread_NextSleep(row.sleep, row.remaining), row.next) << row.sleep << " " << row.remaining;
}

namespace {
// Has the signature of pthread_create, which reports failure through a nonzero return value and
// not through errno.
int FailingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return 11;
}
} // namespace

TEST_F(GCThread, AThreadThatCannotStartTurnsFreeModeOff)
{
    // The start can fail only while no collector thread runs, and an earlier test may have started
    // one that lasts for the whole process.
    if (GC_ThreadStarted())
        GTEST_SKIP() << "a collector thread already runs in this process";
    GC_SetFreeMode(true);
    Thread::SetCreateFunction(FailingCreate);
    testing::internal::CaptureStdout();
    GC_StartThread();
    std::string log = testing::internal::GetCapturedStdout();
    Thread::SetCreateFunction(nullptr);
    EXPECT_FALSE(GC_ThreadStarted());
    EXPECT_FALSE(g_GCSettings.freeMode);
    // The request must be cleared along with the mode, since a pending request is applied when a
    // later marking completes.
    EXPECT_FALSE(g_GCSettings.freeModeRequested);
    EXPECT_NE(log.find("GC Thread"), std::string::npos);

    ZyObjectBase* dead = NewStruct();
    int32_t slot = dead->m_collectorSlot;
    GC_Collect(0); // no spin on a thread that is not there
    EXPECT_FALSE(Registered(dead, slot));
}

// Free mode is on from the start, but the thread only starts with the game data: a collection before that
// (or after a failed start) must free its dead at once instead of waiting for a thread that is not there.
TEST_F(GCThread, FreeModeWithoutARunningThreadFreesOnTheMainThread)
{
    if (GC_ThreadStarted())
        GTEST_SKIP() << "a collector thread already runs in this process";
    g_mainThread = pthread_self();
    g_threadFrees = 0;
    g_freedOffMain = false;
    GC_SetFreeMode(true);
    RefString* text = RefString_Create("held twice");
    ZyObjectBase* dead = NewStruct();
    RValue value{{0}, 0, VALUE_STRING};
    value.str = text;
    dead->AddValue("text", &value, 0);
    new ProbeObject();

    // The same garbage as in the worker test, but the test calls no merge: the string's count must
    // come down through the collections alone.
    GC_Collect(0);
    // Nothing was handed over, so there is no batch that a later wait could hang on.
    EXPECT_TRUE(GC_ThreadIdle());
    EXPECT_EQ(g_threadFrees, 1);
    EXPECT_FALSE(g_freedOffMain);
    GC_CollectAll(); // returns, rather than waiting for a thread
    EXPECT_EQ(text->count, 1);
    RefString_Release(text);
}
