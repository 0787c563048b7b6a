// Collection cycle: gating, time slices, generations, the next-target choice, "dispose", reset and release.
#include <gtest/gtest.h>

#include <vector>

#include "support/collector_fixture.h"
#include "support/collector_probe.h"
#include "core/function_object.h"
#include "core/gc.h"
#include "core/gc_sweep.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "core/well_known_objects.h"
#include "object/js_call.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

namespace {

using GCCollect = CollectorTest;
using GCSlices = CollectorTest;
using GCPromotion = CollectorTest;
using GCDispose = CollectorTest;
using GCResetTest = CollectorTest;

// Rooted structs, each one gray entry when a collection of generation 0 starts.
std::vector<ZyObjectBase*> RootedStructs(int n)
{
    std::vector<ZyObjectBase*> out;
    for (int i = 0; i < n; i++) {
        out.push_back(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
        GC_AddRoot(out.back());
    }
    return out;
}

// Starts a time-sliced collection of generation 0 that stays in progress.
void StartSlicedCollection()
{
    // LateClock makes the budget look spent at the first clock check, which comes after 32 gray
    // entries. Callers therefore root at least 100 structs first; with too few, the collection
    // could finish in this one step and the assertion below would fail.
    GC_SetClock(CollectorTest::LateClock);
    GC_Collect(-1);
    ASSERT_TRUE(g_GCState.inProgress);
}

} // namespace

TEST_F(GCCollect, AutoCollectOffLeavesEverythingAloneEvenMidCollection)
{
    RootedStructs(100);
    ZyObjectBase* dead = NewStruct();
    int32_t slot = dead->m_collectorSlot;
    StartSlicedCollection();
    int32_t read = g_GCGrayList.readPosition;

    // The switch goes off while marking is half done. The automatic target -1 and the explicit
    // targets 0 and 4 must all be turned away before the gray list or the counters change.
    g_GCSettings.autoCollect = false;
    for (int32_t target : {-1, 0, 4}) {
        GC_Collect(target);
        EXPECT_TRUE(g_GCState.inProgress);
        EXPECT_EQ(g_GCGrayList.readPosition, read);
        EXPECT_EQ(g_GCSettings.collectionCount, 0);
        EXPECT_FALSE(g_GCSettings.finishedThisStep);
    }
    EXPECT_TRUE(Registered(dead, slot));
}

TEST_F(GCCollect, ForceRequestRunsAWholeGenerationThreeCollectionInOneStep)
{
    // The second pass shows that a request is honoured even with automatic collection switched
    // off.
    for (bool autoCollect : {true, false}) {
        g_GCSettings.autoCollect = autoCollect;
        RootedStructs(100);
        ZyObjectBase* dead = NewStruct();
        int32_t slot = dead->m_collectorSlot;
        // Read again in each pass, because the first pass has already raised it by one.
        int32_t count = g_GCSettings.collectionCount;
        GC_SetClock(LateClock); // the budget would end any time-limited step at once
        GC_RequestCollect();
        GC_Collect(-1);
        EXPECT_TRUE(g_GCSettings.finishedThisStep);
        EXPECT_FALSE(g_GCState.inProgress);
        EXPECT_FALSE(g_GCSettings.forceRequest);
        EXPECT_EQ(g_GCSettings.lastCollected, 3);
        EXPECT_EQ(g_GCSettings.collectionCount, count + 1);
        EXPECT_FALSE(Registered(dead, slot));
    }
}

TEST_F(GCCollect, AnExplicitGenerationAbandonsTheCollectionInProgress)
{
    RootedStructs(100);
    StartSlicedCollection();
    ZyObjectBase* dead = NewStruct(); // made between steps: outside the abandoned collection's range
    int32_t slot = dead->m_collectorSlot;
    // The new collection works out its range afresh, so it covers the struct made after the first
    // one began. The abandoned collection is not counted, which is why the count below is 1 and
    // not 2.
    GC_Collect(2);
    EXPECT_FALSE(g_GCState.inProgress);
    EXPECT_TRUE(g_GCSettings.finishedThisStep);
    EXPECT_EQ(g_GCSettings.lastCollected, 2);
    EXPECT_EQ(g_GCSettings.collectionCount, 1);
    EXPECT_FALSE(Registered(dead, slot));
}

TEST_F(GCCollect, CollectAllReachesGenerationFourWhileOffButNotHeadless)
{
    // With headless off, the collection runs although autoCollect is false; with headless on,
    // nothing may happen, so the object stays registered and the count stays put.
    for (bool headless : {false, true}) {
        g_HeadlessMode = headless;
        g_GCSettings.autoCollect = false;
        ZyObjectBase* old = NewStruct();
        old->m_generation = 4;
        // Setting the generation by hand does not touch the slot range, so the range of generation
        // 4 is widened here to cover the object.
        g_GCGenerations[4].WidenSlotRange(old->m_collectorSlot);
        int32_t slot = old->m_collectorSlot;
        int32_t count = g_GCSettings.collectionCount;

        GC_CollectAll();
        EXPECT_FALSE(g_GCSettings.autoCollect);
        EXPECT_EQ(Registered(old, slot), headless);
        EXPECT_EQ(g_GCSettings.collectionCount, count + (headless ? 0 : 1));
        // The root container lives in generation 4 itself and has to survive a collection of its
        // own generation.
        EXPECT_TRUE(Registered(m_container, m_container->m_collectorSlot));
        // The headless pass left the object alive, so the test ends it by hand.
        if (headless)
            ZyObjectBase::Destroy(old, false);
    }
    // The flag is a global and is put back before other tests run.
    g_HeadlessMode = false;
}

TEST_F(GCCollect, SliceBudgetIsNeverNegative)
{
    // INT64_MIN has no positive counterpart, so a limit made by negating the value would fail on
    // this row.
    const struct {
        int64_t given, stored;
    } rows[] = {{-5, 0}, {0, 0}, {250, 250}, {INT64_MIN, 0}};
    for (const auto& row : rows) {
        GC_SetSliceBudget(row.given);
        EXPECT_EQ(g_GCSettings.sliceBudget, row.stored) << row.given;
    }
}

// Objects destroyed outside the collector mid-collection (a game's carried instances at its end): one still
// waiting leaves the gray list, one already marked is never read again, and the collection finishes.
TEST_F(GCSlices, ObjectsDestroyedOutsideTheCollectorAreNotReadAgain)
{
    RootedStructs(100);
    StartSlicedCollection();
    // Entries before the read position are already marked; the entry at it is the next to be
    // processed.
    const int32_t count = g_GCGrayList.count, read = g_GCGrayList.readPosition;
    // The picks below need one marked entry and two waiting ones. With 32 of 100 entries marked,
    // both conditions hold.
    ASSERT_GT(read, 0);
    ASSERT_LT(read + 1, count);
    ZyObjectBase* done = g_GCGrayList.entries[0].object;
    ZyObjectBase* waiting = g_GCGrayList.entries[read + 1].object;
    ZyObjectBase* next = g_GCGrayList.entries[read].object;
    // Each object is unrooted and taken out of the generations before it is destroyed, so neither
    // of those still names it afterwards.
    for (ZyObjectBase* object : {done, waiting}) {
        GC_RemoveRoot(object);
        GC_RemoveFromGenerations(object);
        ZyObjectBase::DestroyWithoutDispose(object, false);
    }
    // Two objects died but the count falls by one: the waiting object is removed, while the marked
    // one lies in the part already read. The read position and the entry there must not shift, or
    // a live object would be skipped and later swept.
    EXPECT_EQ(g_GCGrayList.count, count - 1);
    EXPECT_EQ(g_GCGrayList.readPosition, read);
    EXPECT_EQ(g_GCGrayList.entries[read].object, next);
    for (int32_t i = read; i < g_GCGrayList.count; i++)
        EXPECT_NE(g_GCGrayList.entries[i].object, waiting);
    // A destroyed object's flags are fresh; the list must not write them any more.
    done->m_flags |= OBJECT_FLAG_QUEUED;
    GC_SetClock(nullptr);
    // An explicit target drops the sliced collection and starts another, which is when leftovers
    // of the old gray list would be touched.
    GC_Collect(4);
    EXPECT_FALSE(g_GCState.inProgress);
    // The bit set by hand is a tracer: marking takes this flag off the entries it processes, so a
    // collector still working on the dead entry would show here.
    EXPECT_TRUE(done->m_flags & OBJECT_FLAG_QUEUED);
    done->m_flags &= ~uint32_t(OBJECT_FLAG_QUEUED);
}

TEST_F(GCSlices, MarkingPacesByAllocationAndKeepsItsMarksAcrossSteps)
{
    // 400 roots outlast the first two steps, which together read 96 entries, so the collection is
    // still running when the later checks are made.
    std::vector<ZyObjectBase*> roots = RootedStructs(400);
    // Unreachable objects in the range, one of which gets stored into a marked container between steps.
    ZyObjectBase* rescued = NewStruct();
    ZyObjectBase* dead = NewStruct();
    int32_t deadSlot = dead->m_collectorSlot;
    rescued->AddString("text", "kept", 0);

    GC_SetClock(LateClock);
    GC_Collect(-1);
    ASSERT_TRUE(g_GCState.inProgress);
    EXPECT_EQ(g_GCGrayList.readPosition, 32); // minimum work 0: the first clock check ends the step
    EXPECT_EQ(g_GCSettings.allocationRate, 0.0f);

    ZyObjectBase* marked = g_GCGrayList.entries[0].object;
    ASSERT_EQ(marked->m_markStamp, g_GCState.epoch);
    // The container has already been marked and will not be visited again in this collection. The
    // store itself must therefore bring the new child to the collector's notice; otherwise the
    // child would be freed while a live object points to it.
    marked->AddObject("child", rescued, 0);

    std::vector<ZyObjectBase*> born;
    // These structs serve two checks: they raise the measured allocation rate, and they lie
    // outside the range fixed when the collection started, so they must survive although nothing
    // holds them.
    for (int i = 0; i < 1000; i++)
        born.push_back(NewStruct());
    for (ZyObjectBase* b : born)
        EXPECT_FALSE(GC_InCollectionRange(b->m_collectorSlot));

    GC_Collect(-1);
    ASSERT_TRUE(g_GCState.inProgress);
    EXPECT_FLOAT_EQ(g_GCSettings.allocationRate, 60.0f);
    // The second step has a minimum of 60 entries to mark. The clock check after 32 comes too
    // early to end it, the one after 64 does, and 32 + 64 = 96.
    EXPECT_EQ(g_GCGrayList.readPosition, 32 + 64);
    // An unchanged epoch means this step continued the same collection, so marks made in the first
    // step still count.
    EXPECT_EQ(marked->m_markStamp, g_GCState.epoch);

    // The clock is still late, but every step gets at least as far as one clock check, so the loop
    // makes progress and ends.
    while (g_GCState.inProgress)
        GC_Collect(-1);
    EXPECT_TRUE(g_GCSettings.finishedThisStep);
    EXPECT_FALSE(Registered(dead, deadSlot));
    EXPECT_TRUE(Registered(rescued, rescued->m_collectorSlot));
    // The text is read back to show that the contents survived and not just the table slot.
    EXPECT_STREQ(rescued->FindValue("text")->str->text, "kept");
    for (ZyObjectBase* b : born)
        EXPECT_TRUE(Registered(b, b->m_collectorSlot));
    for (ZyObjectBase* r : roots)
        EXPECT_TRUE(Registered(r, r->m_collectorSlot));
}

TEST_F(GCPromotion, OlderHoldersKeepYoungObjectsAndPromotionPacksTheSlots)
{
    ZyObjectBase* holder = NewStruct();
    // The holder is placed in generation 3 by hand, above both targets collected below. Those
    // collections do not trace it, so the young struct survives through the remembered set, which
    // the store into the older holder fills.
    holder->m_generation = 3;
    g_GCGenerations[3].WidenSlotRange(holder->m_collectorSlot);
    GC_AddRoot(holder);
    ZyObjectBase* young = NewStruct();
    holder->AddObject("young", young, 0);

    // Survivors interleaved with dead objects, so compaction has gaps to close.
    std::vector<ZyObjectBase*> kept;
    // Every third struct is rooted: 20 survive and 40 die, leaving gaps of two slots between
    // survivors.
    for (int i = 0; i < 60; i++) {
        ZyObjectBase* s = NewStruct();
        if (i % 3 == 0) {
            GC_AddRoot(s);
            kept.push_back(s);
        }
    }
    // A collection of generation 0 keeps the survivor but does not promote it; the collection of
    // generation 2 further down moves it from 0 to 1.
    GC_Collect(0);
    EXPECT_TRUE(Registered(young, young->m_collectorSlot));
    EXPECT_EQ(young->m_generation, 0);

    GC_Collect(2);
    EXPECT_EQ(young->m_generation, 1);
    for (ZyObjectBase* s : kept) {
        EXPECT_EQ(s->m_generation, 1);
        EXPECT_TRUE(Registered(s, s->m_collectorSlot));
    }
    EXPECT_TRUE(Registered(young, young->m_collectorSlot));

    // These start values equal those of an empty generation's range, so a generation without
    // objects affects neither the minimum nor the maximum.
    int32_t low = 0x7FFFFFFF, last = -1;
    for (int h = 0; h <= 2; h++) {
        low = std::min(low, g_GCGenerations[h].lowestSlot);
        last = std::max(last, g_GCGenerations[h].highestSlot);
    }
    ASSERT_LE(low, last);
    for (int32_t j = low; j <= last; j++)
        EXPECT_NE(g_GCObjectTable.objects[j], nullptr) << "gap at " << j;
    // Moving an object has two sides: the table entry and the slot number kept in the object. This
    // walks the whole table and checks that they agree, because a stale number would make later
    // lookups hit another object.
    for (int32_t j = 0; j < g_GCObjectTable.capacity; j++)
        if (ZyObjectBase* o = g_GCObjectTable.objects[j]) {
            EXPECT_EQ(o->m_collectorSlot, j);
        }
    // Compaction closed the gaps, so no freed slot may still be on offer for reuse.
    EXPECT_EQ(g_GCObjectTable.freeCount, 0);
    // The remembered set followed the young object up.
    EXPECT_TRUE(InSet(1, young));
    EXPECT_FALSE(InSet(0, young));
}

namespace {

// One case for the choice of the next generation. The counters belong to the generation just
// collected, last; belowTraversal goes to the one beneath it and is not used when last is 0.
struct TargetRow {
    const char* what;
    int32_t last;
    int32_t baselineTouched, baselineCollected, touched, collected;
    int64_t traversal, belowTraversal;
    float fraction;
    int32_t expected;
};

} // namespace

TEST(GCNextTarget, EveryBranchOfTheChoice)
{
    // Rows come in near pairs that differ in one input. Collecting 30 of 300 objects leaves 270
    // and moves the target up to 1, while collecting 290 leaves 10 and keeps it at 0. Likewise a
    // traversal of 900 against 100 below moves on to generation 3, but 900 against 600 goes back
    // to 0.
    const TargetRow rows[] = {
        {"no baseline", 1, 0, 0, 5000, 0, 9000, 0, 4096.0f, 0},
        {"little work", 1, 100, 0, 200, 0, 500, 0, 4096.0f, 0},
        {"survivors doubled after gen 0", 0, 100, 0, 300, 50, 0, 0, 4096.0f, 1},
        {"collected share far below the first fraction", 0, 300, 0, 300, 30, 0, 0, 4096.0f, 1},
        {"fraction zero grows at once", 1, 300, 0, 300, 30, 0, 0, 0.0f, 2},
        {"few collected against the fraction", 0, 300, 0, 300, 30, 0, 0, 1.0f, 1},
        {"many collected against the fraction", 0, 300, 0, 300, 290, 0, 0, 1.0f, 0},
        {"traversal slow against gen below", 2, 300, 0, 300, 290, 900, 100, 1.0f, 3},
        {"traversal steady against gen below", 2, 300, 0, 300, 290, 900, 600, 1.0f, 0},
        {"gen below never traversed", 1, 300, 0, 300, 290, 900, 0, 1.0f, 0},
        {"gen 0 slow has no gen below", 0, 300, 0, 300, 290, 900, 0, 1.0f, 0},
        {"growth after gen 3 stays 3", 3, 100, 0, 500, 0, 0, 0, 4096.0f, 3},
        {"growth after gen 4 comes back to 3", 4, 100, 0, 500, 0, 0, 0, 4096.0f, 3},
        {"gen 3 without growth", 3, 300, 0, 300, 0, 900, 100, 4096.0f, 0},
    };
    for (const TargetRow& row : rows) {
        GCGeneration g[5] = {};
        for (int i = 0; i < 5; i++)
            g[i].index = i;
        // 777 is a marker for the baseline check at the end of the loop. It has to be set before
        // the row's values, because a row with last 3 replaces it with its own touched count.
        g[3].touched = 777;
        g[row.last].baselineTouched = row.baselineTouched;
        g[row.last].baselineCollected = row.baselineCollected;
        g[row.last].touched = row.touched;
        g[row.last].collected = row.collected;
        g[row.last].traversalTime = row.traversal;
        g[row.last].collectedFraction = row.fraction;
        // Generation 0 has none beneath it, and the index would be -1.
        if (row.last > 0)
            g[row.last - 1].traversalTime = row.belowTraversal;
        int32_t next = GC_ChooseNextTarget(g, row.last);
        EXPECT_EQ(next, row.expected) << row.what;
        // Generation 4 is never the automatic choice; it is collected when a caller names it.
        EXPECT_NE(next, 4) << row.what;
        // This picks the two growth rows that end at generation 3. Its baseline must be taken from
        // its own touched count: 500 after collecting generation 3, and the marker 777 after
        // generation 4, although that row touched 500 objects.
        if (row.last >= 3 && next == 3 && row.expected == 3 && row.touched > 200) {
            EXPECT_EQ(g[3].baselineTouched, row.last == 3 ? row.touched : 777) << row.what;
        }
    }
}

TEST(GCNextTarget, TheFractionDecaysWhenConsulted)
{
    // Same numbers as the row with many collected, so the choice gets as far as consulting the
    // fraction. Being consulted moves it from 1.0 to 1.1, which changes the outcome of later
    // choices.
    GCGeneration g[5] = {};
    g[0].baselineTouched = 300;
    g[0].touched = 300;
    g[0].collected = 290;
    g[0].collectedFraction = 1.0f;
    GC_ChooseNextTarget(g, 0);
    EXPECT_FLOAT_EQ(g[0].collectedFraction, 1.1f);
}

namespace {

// A builtin gets no user data, so Dispose reports through these globals and takes its orders from
// g_keeper and g_disposeThrows. SetUp resets them before each test.
int g_disposeCalls;
ZyObjectBase* g_disposeSelf;
int g_disposeArgc;
ZyObjectBase* g_keeper; // where a "dispose" may store its self
bool g_disposeThrows;

void Dispose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result;
    (void)other;
    (void)args;
    g_disposeCalls++;
    g_disposeArgc = argc;
    g_disposeSelf = reinterpret_cast<ZyObjectBase*>(self);
    // Storing self in a rooted struct makes a dying object reachable again while the collection is
    // still running.
    if (g_keeper)
        g_keeper->AddObject("saved", g_disposeSelf, 0);
    // The error comes last, so the call is already counted when it leaves the function.
    if (g_disposeThrows)
        RaiseError("dispose failed");
}

ZyObjectBase* DisposableStruct()
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->m_getHook = JS_GetOwnPropertyDefault;
    object->AddObject("dispose", JS_NewBuiltinFunction(Dispose, 0, false), 6);
    return object;
}

// Runs each of its tests twice: with the parameter false dead objects are freed within the
// collection, with true the freeing goes to the collector's thread.
class GCDisposeModes : public CollectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        GameData_ScriptObjects = true;
        g_disposeCalls = 0;
        g_disposeSelf = nullptr;
        // -1 tells a call that never came from a call with no arguments, which sets 0.
        g_disposeArgc = -1;
        g_keeper = nullptr;
        g_disposeThrows = false;
        // Without a global object the collector calls no "dispose" at all, so the tests need one,
        // and it is rooted so that their own collections do not free it.
        g_GlobalObject = NewStruct();
        GC_AddRoot(g_GlobalObject);
        if (GetParam())
            UseThread();
    }
    void TearDown() override
    {
        GameData_ScriptObjects = false;
        g_GlobalObject = nullptr;
        CollectorTest::TearDown();
    }
    // A whole collection of generation 0, the thread's batch merged.
    static void Collect()
    {
        GC_Collect(0);
        // In free mode the dead objects are still with the thread when GC_Collect returns. The
        // wait has to come before the merge, and checks on the table are meaningful after both.
        if (g_GCSettings.freeMode) {
            GC_WaitForThread();
            GC_MergeThreadResults();
        }
    }
};

} // namespace

TEST_P(GCDisposeModes, DisposeRunsOnceThenTheNextCollectionFrees)
{
    ZyObjectBase* object = DisposableStruct();
    int32_t slot = object->m_collectorSlot;
    Collect();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposeSelf, object);
    EXPECT_EQ(g_disposeArgc, 0);
    // The object stays for one more round because its "dispose" may have made it reachable again.
    // The flag records that the call was made.
    EXPECT_TRUE(Registered(object, slot));
    EXPECT_TRUE(object->m_flags & OBJECT_FLAG_DISPOSED);

    // Still unreachable and already flagged, so it is now freed without a second call.
    Collect();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Registered(object, slot));
}

TEST_P(GCDisposeModes, DisposeThatStoresSelfKeepsItAndWhatItHolds)
{
    g_keeper = NewStruct();
    GC_AddRoot(g_keeper);
    ZyObjectBase* object = DisposableStruct();
    ZyObjectBase* child = NewStruct();
    child->AddString("name", "child", 0);
    // Nothing but the dying object holds the child. If the first collection freed the child while
    // keeping its holder, the saved object would be left with a dangling member.
    object->AddObject("child", child, 0);
    int32_t childSlot = child->m_collectorSlot;

    Collect();
    EXPECT_EQ(g_disposeCalls, 1);
    // Two more rounds: the object is now reached through the keeper, so it must neither be freed
    // nor disposed again.
    Collect();
    Collect();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(Registered(object, object->m_collectorSlot));
    EXPECT_TRUE(Registered(child, childSlot));
    EXPECT_STREQ(child->FindValue("name")->str->text, "child");
    EXPECT_FALSE(object->m_flags & OBJECT_FLAG_DISPOSED); // marked alive again
}

TEST_P(GCDisposeModes, ADisposeOnThePrototypeRunsForEachDeadStructThatInheritsIt)
{
    // The prototype stays reachable, as a constructor's does; the structs made from it die.
    ZyObjectBase* prototype = DisposableStruct();
    GC_AddRoot(prototype);
    ZyObjectBase* first = NewStruct();
    ZyObjectBase* second = NewStruct();
    for (ZyObjectBase* object : {first, second}) {
        object->m_getHook = JS_GetOwnPropertyDefault;
        object->m_prototype = prototype;
    }
    Collect();
    // One call for each dead struct; the shared prototype is alive, so its own "dispose" property
    // does not run for itself.
    EXPECT_EQ(g_disposeCalls, 2);
    EXPECT_TRUE(first->m_flags & OBJECT_FLAG_DISPOSED);
    EXPECT_TRUE(second->m_flags & OBJECT_FLAG_DISPOSED);
    EXPECT_FALSE(prototype->m_flags & OBJECT_FLAG_DISPOSED);
    Collect();
    EXPECT_EQ(g_disposeCalls, 2);
}

TEST_P(GCDisposeModes, ADisposeThatIsNoFunctionIsNoDispose)
{
    ZyObjectBase* object = NewStruct();
    object->m_getHook = JS_GetOwnPropertyDefault;
    RValue array;
    array.arr = RefDynamicArrayOfRValue::Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    object->AddValue("dispose", &array, 6);
    // The object holds its own reference by now, so dropping the one from Create leaves it as the
    // array's one holder.
    RefDynamicArrayOfRValue::DecRef(array.arr);
    int32_t slot = object->m_collectorSlot;
    EXPECT_NO_THROW(Collect());
    // Freed by the first collection: a value that cannot be called earns no extra round.
    EXPECT_FALSE(Registered(object, slot));
}

TEST_P(GCDisposeModes, AnErrorInDisposeLeavesTheCollectorConsistent)
{
    g_disposeThrows = true;
    ZyObjectBase* object = DisposableStruct();
    ZyObjectBase* dead = NewStruct();
    int32_t deadSlot = dead->m_collectorSlot;
    ZyObjectBase* thrown = nullptr;
    try {
        // Called directly instead of through Collect, because the error would skip the wait and
        // the merge there. They are made up for below, once the state has been checked.
        GC_Collect(0);
        ADD_FAILURE() << "the error in dispose did not travel out";
    } catch (ZyQSLException& e) {
        // The error value may itself be a struct made during the collection, so it is remembered
        // for the slot check further down.
        thrown = RValue_Kind(&e.value) == VALUE_OBJECT ? e.value.obj : nullptr;
    }
    // The error passed through the collector's own frames, yet the collection must count as
    // finished: not in progress, counted once, and with no generation left as being marked.
    EXPECT_FALSE(g_GCState.inProgress);
    EXPECT_EQ(g_GCSettings.collectionCount, 1);
    EXPECT_EQ(g_GCState.markingGeneration, GC_NO_GENERATION);
    if (g_GCSettings.freeMode) {
        GC_WaitForThread();
        GC_MergeThreadResults();
    }
    // The error's own struct may take the freed struct's pooled storage and its slot.
    EXPECT_TRUE(!Registered(dead, deadSlot) || dead == thrown);
    Collect();
    // The call that failed still counts as made, so it is not repeated.
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Registered(object, object->m_collectorSlot));
}

INSTANTIATE_TEST_SUITE_P(FreeMode, GCDisposeModes, ::testing::Values(false, true));

TEST_F(GCResetTest, ResetEmptiesTheGenerationsAndKeepsTraversalTimes)
{
    for (int h = 0; h < 5; h++) {
        // The addresses are made up and point to no objects, so the reset has to empty the sets
        // without reading what the entries point to.
        for (int i = 0; i < 40; i++)
            g_GCGenerations[h].AddToSet(reinterpret_cast<ZyObjectBase*>(uintptr_t(0x1000 + 16 * i)));
        g_GCGenerations[h].traversalTime = 10 + h;
        g_GCGenerations[h].lastFrame = 7;
        g_GCGenerations[h].collectedFraction = 0.5f;
    }
    g_GCSettings.nextTarget = 2;
    g_GCSettings.collectionCount = 9;
    GC_Reset();
    EXPECT_EQ(g_GCSettings.nextTarget, 0);
    EXPECT_EQ(g_GCSettings.collectionCount, 0);
    // Sets are emptied but keep room for at least 64 entries, and the slot ranges return to the
    // empty state of highest possible low and -1. Traversal times stay, here 10 to 14.
    for (int h = 0; h < 5; h++) {
        const GCGeneration& g = g_GCGenerations[h];
        EXPECT_EQ(g.rememberedSet->m_count, 0);
        EXPECT_GE(g.rememberedSet->m_capacity, 64);
        EXPECT_EQ(g.lowestSlot, 0x7FFFFFFF);
        EXPECT_EQ(g.highestSlot, -1);
        EXPECT_EQ(g.lastFrame, -1);
        EXPECT_EQ(g.collectedFraction, 4096.0f);
        EXPECT_EQ(g.traversalTime, 10 + h);
    }
}

TEST_F(GCResetTest, ReleaseGlobalsForgetsTheGlobalsAndCallsNoDispose)
{
    GameData_ScriptObjects = true;
    g_disposeCalls = 0;
    ZyObjectBase* global = DisposableStruct();
    // An object of generation 2 belongs in the sets of generations 0 to 2 at most. The extra entry
    // in set 3 shows how far the release searches.
    global->m_generation = 2;
    for (int h = 0; h <= 2; h++)
        g_GCGenerations[h].AddToSet(global);
    g_GCGenerations[3].AddToSet(global);
    // Two globals name the same object, and both have to be cleared.
    g_GlobalObject = global;
    g_JSGlobalScope = global;
    g_JSObjectPrototype = NewStruct();
    g_JSFunctionPrototype = NewStruct();
    g_StructObjectPrototype = NewStruct();
    g_JSLengthId = 100007;

    GC_ReleaseGlobals();
    for (int h = 0; h <= 2; h++)
        EXPECT_FALSE(InSet(h, global));
    EXPECT_TRUE(InSet(3, global)); // above its own generation: left alone
    EXPECT_EQ(g_GlobalObject, nullptr);
    EXPECT_EQ(g_JSGlobalScope, nullptr);
    EXPECT_EQ(g_GCRootContainer, nullptr);
    EXPECT_EQ(g_JSObjectPrototype, nullptr);
    EXPECT_EQ(g_JSFunctionPrototype, nullptr);
    EXPECT_EQ(g_StructObjectPrototype, nullptr);
    EXPECT_EQ(g_JSLengthId, -1);
    EXPECT_EQ(g_disposeCalls, 0);

    // With no global object left, later collections call no "dispose" either.
    g_GCGenerations[3].Remove(global);
    GC_Collect(4);
    EXPECT_EQ(g_disposeCalls, 0);
    GameData_ScriptObjects = false;
}

// Objects freed while a sliced collection is marking (instances deleted at room end): neither the
// rest of the marking nor the next collection's start may touch them.
TEST_F(GCCollect, ObjectsFreedMidMarkingAreNeverTouchedAgain)
{
    // The first pass frees an object that still waits in the gray list, the second one whose
    // marking is done; the two leave different traces in the collector.
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "already marked" : "still queued");
        std::vector<ZyObjectBase*> structs = RootedStructs(200);
        StartSlicedCollection();
        ASSERT_LT(g_GCGrayList.readPosition, g_GCGrayList.count);
        // The first entry was processed in the opening step; the last one is still waiting, as the
        // assertion before shows.
        ZyObjectBase* victim = marked ? g_GCGrayList.entries[0].object : g_GCGrayList.entries[g_GCGrayList.count - 1].object;
        ASSERT_EQ(marked, g_GCGrayList.readPosition > 0 && !(victim->m_flags & OBJECT_FLAG_QUEUED));
        GC_RemoveRoot(victim);
        GC_RemoveFromGenerations(victim);
        ZyObjectBase::DestroyWithoutDispose(victim, false);
        if (!marked) {
            EXPECT_FALSE(CollectorProbe_IsGray(victim)) << "taken off the part still to be marked";
        }
        GC_SetClock(nullptr);
        // The first call deals with what the sliced collection left behind, and the second starts
        // from the lists the first one built.
        GC_CollectAll();
        GC_CollectAll();
        // The victim's pointer is compared but not read. Unrooting the other 199 structs lets the
        // last collection free them before the next pass roots its own.
        for (ZyObjectBase* object : structs)
            if (object != victim)
                GC_RemoveRoot(object);
        GC_CollectAll();
    }
}

namespace {

class GCSweepModes : public CollectorTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        if (GetParam())
            UseThread();
    }
    static void Collect()
    {
        GC_Collect(0);
        if (g_GCSettings.freeMode) {
            GC_WaitForThread();
            GC_MergeThreadResults();
        }
    }
    // Wraps the array without counting a reference, so the caller must keep the array alive or add
    // the reference itself.
    static RValue ArrayValue(RefDynamicArrayOfRValue* array)
    {
        RValue v{};
        v.arr = array;
        v.kind = VALUE_ARRAY;
        return v;
    }
    // Appends a counted reference to `element` to `array`.
    static void Append(RefDynamicArrayOfRValue* array, RefDynamicArrayOfRValue* element)
    {
        int32_t at = RefDynamicArrayOfRValue::Length(array);
        ASSERT_TRUE(RefDynamicArrayOfRValue::Grow(array, at + 1));
        *RefDynamicArrayOfRValue::ElementAt(array, at) = ArrayValue(element);
        // The plain assignment above copies the value without counting it, so the new holder's
        // reference is added here; without it, ending the holder would take away someone else's.
        RefDynamicArrayOfRValue::IncRef(element);
    }
};

} // namespace

// Dead holders (structs and arrays) of dead arrays, made in both orders so that some arrays lie in the
// table before their holders and some after: ending a holder must never reach an array the same sweep
// ended first, and a live array the dead held keeps the count of its living holders.
TEST_P(GCSweepModes, HoldersAndTheArraysTheyHoldDieTogetherWhicheverLiesFirst)
{
    ZyObjectBase* root = NewStruct();
    GC_AddRoot(root);
    RefDynamicArrayOfRValue* kept = RefDynamicArrayOfRValue::Create();
    RValue keptValue = ArrayValue(kept);
    root->AddValue("kept", &keptValue, 0);
    // From here the root is the holder of the kept array, and the count read next is the baseline
    // that must be restored after the sweep.
    RefDynamicArrayOfRValue::DecRef(kept);
    int32_t keptCount = RefDynamicArrayOfRValue::RefCount(kept);

    std::vector<int32_t> deadSlots;
    int32_t arraysFirst = 0, holdersFirst = 0;
    for (int32_t pair = 0; pair < 64; pair++) {
        ZyObjectBase* holder = nullptr;
        RefDynamicArrayOfRValue* held = nullptr;
        RefDynamicArrayOfRValue* outer = nullptr;
        // Even pairs create the held array before both of its holders, odd pairs after both.
        // Reused slots could upset that order in the table, so the actual slots are compared
        // below.
        if (pair % 2 == 0) {
            held = RefDynamicArrayOfRValue::Create();
            holder = NewStruct();
            outer = RefDynamicArrayOfRValue::Create();
        } else {
            outer = RefDynamicArrayOfRValue::Create();
            holder = NewStruct();
            held = RefDynamicArrayOfRValue::Create();
        }
        RValue heldValue = ArrayValue(held);
        holder->AddValue("held", &heldValue, 0);
        holder->AddValue("kept", &keptValue, 0);
        Append(outer, held);
        Append(outer, kept);
        // Dropping the creation references leaves the held array to its two dead holders and the
        // outer array to no one.
        RefDynamicArrayOfRValue::DecRef(held);
        RefDynamicArrayOfRValue::DecRef(outer);
        (held->m_collectorSlot < holder->m_collectorSlot ? arraysFirst : holdersFirst)++;
        // The slots are noted while the objects are alive, because afterwards the table is the one
        // thing that may be asked.
        for (ZyObjectBase* object : {static_cast<ZyObjectBase*>(held), holder, static_cast<ZyObjectBase*>(outer)})
            deadSlots.push_back(object->m_collectorSlot);
    }
    // Both orders happened, or the case shows nothing.
    ASSERT_GT(arraysFirst, 0);
    ASSERT_GT(holdersFirst, 0);
    // Each of the 64 pairs adds two references to the kept array, one from the struct and one from
    // the outer array: 128 in all.
    EXPECT_EQ(RefDynamicArrayOfRValue::RefCount(kept), keptCount + 128);

    Collect();
    for (int32_t slot : deadSlots)
        EXPECT_EQ(g_GCObjectTable.objects[slot], nullptr) << "slot " << slot;
    // Exactly the 128 references of the dead are gone. A higher count would mean one was missed, a
    // lower one that it was dropped twice and the root's hold is at risk.
    EXPECT_EQ(RefDynamicArrayOfRValue::RefCount(kept), keptCount);
    EXPECT_EQ(root->FindValue("kept")->arr, kept);
}

INSTANTIATE_TEST_SUITE_P(FreeMode, GCSweepModes, ::testing::Values(false, true));
