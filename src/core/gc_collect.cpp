// GC_Collect: gating, the time-sliced collection step and its marking, the next generation's choice,
// and the full collection, reset and release of the globals.
#include "core/gc_collect.h"

#include <cstring>

#include "core/gc.h"
#include "core/gc_generation.h"
#include "core/gc_mark.h"
#include "core/gc_state.h"
#include "core/gc_sweep.h"
#include "core/gc_table.h"
#include "core/gc_thread.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "core/thread.h"
#include "core/well_known_objects.h"

// Runs mark-and-sweep collections over the generations, sliced so that marking can stop at a
// deadline and go on in the next step. GC_Collect decides whether to work and on which generation;
// Collect_Step starts or resumes the collection, queues the roots again and drains the gray list.
// Only a drained list lets it sweep, promote and take statistics, from which GC_ChooseNextTarget
// picks the next generation. Between steps the collection lives in g_GCState, the mark bitmap and
// the gray list, so these must stay consistent while inProgress is set.
GCSettings g_GCSettings = {true, false, 0, GC_DEFAULT_SLICE_BUDGET, 0, 0, false, -1, 0.0f, true, true};
GCMarkBitmap g_GCMarkBitmap;

static GCClockFunction s_clock = Clock_Time;

// Null restores Clock_Time. The clock must count microseconds, since the slice budget is added to
// its readings.
void GC_SetClock(GCClockFunction clock)
{
    s_clock = clock ? clock : Clock_Time;
}

// Only leaves a request: the next GC_Collect drops any sliced collection and runs to the end, even
// with auto collect off.
void GC_RequestCollect()
{
    g_GCSettings.forceRequest = true;
    g_GCSettings.nextTarget = 3;
}

void GC_SetSliceBudget(int64_t microseconds)
{
    g_GCSettings.sliceBudget = microseconds < 0 ? 0 : microseconds;
}

void GC_SetFreeMode(bool on)
{
    g_GCSettings.freeMode = on;
    g_GCSettings.freeModeRequested = on;
}

void GC_RequestFreeMode(bool on)
{
    g_GCSettings.freeModeRequested = on;
}

// Compares the survivors of the last run with those of the baseline. With a baseline of 1000
// touched and 400 collected, a run of 2000 touched and 700 collected gives 1300 / 600 = 2.17,
// above 2, so the next older generation is due. A zero baseline or a small, quick run goes back to
// generation 0.
int32_t GC_ChooseNextTarget(GCGeneration* generations, int32_t last)
{
    GCGeneration& a = generations[last];
    if (a.baselineTouched == 0)
        return 0;
    if (a.touched <= 200 && a.traversalTime <= 500)
        return 0;
    int32_t baseline = a.baselineTouched - a.baselineCollected;
    double ratio = baseline > 0 ? double(a.touched - a.collected) / double(baseline) : 0.0;
    bool grow = ratio > 2.0;
    if (last <= 2 && !grow && a.touched > 0) {
        float h = a.collectedFraction;
        if (h == 0.0f) {
            grow = true;
        } else if (h > 0.0f) {
            // A yield below half the reference fraction also counts as growth. The reference rises
            // by a tenth each time, so a steady mediocre yield gets there in the end: 0.12 against
            // 0.2 gives 0.6, then 0.55, then 0.496, which passes.
            double x = double(a.collected) / double(a.touched);
            grow = x < 4.0 && x / double(h) < 0.5;
            a.collectedFraction = h * 1.1f;
        }
    }
    if (grow) {
        if (last < GC_HIGHEST_AUTOMATIC_GENERATION)
            return last + 1;
        // There is no older automatic target to move to, so the baseline moves instead. Without
        // this, a generation that grew from 100 to 300 objects and stayed there would count as
        // growing after every run.
        GCGeneration& third = generations[GC_HIGHEST_AUTOMATIC_GENERATION];
        third.baselineTouched = third.touched;
        return GC_HIGHEST_AUTOMATIC_GENERATION;
    }
    // Marking that took over twice as long as in the generation below also moves up: 900 µs
    // against 400 is 2.25.
    if ((last == 1 || last == 2) && generations[last - 1].traversalTime > 0
        && double(a.traversalTime) / double(generations[last - 1].traversalTime) > 2.0)
        return last + 1;
    return 0;
}

// Sizes the bitmap to the table; words of a running collection keep their marks.
static void Collect_ResizeBitmap(bool keepMarks)
{
    GCMarkBitmap& b = g_GCMarkBitmap;
    int32_t words = (g_GCObjectTable.capacity + 31) / 32;
    int32_t old = b.wordCount;
    if (words != old) {
        size_t bytes = sizeof(uint32_t) * size_t(words > 0 ? words : 1);
        b.words = static_cast<uint32_t*>(b.words ? MemoryManager::ReAlloc(b.words, bytes, __FILE__, __LINE__)
                                                 : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        b.wordCount = words;
    }
    // A new collection starts with no marks; a resumed one clears just the words added because the
    // table grew between steps.
    if (!keepMarks)
        std::memset(b.words, 0, sizeof(uint32_t) * size_t(words));
    else if (words > old)
        std::memset(b.words + old, 0, sizeof(uint32_t) * size_t(words - old));
}

// Returns false when the slice ran out, with the read position already past the last marked entry,
// so the next call goes on from there. Marking may append entries, which the same loop then
// reaches.
bool GC_MarkGray(int32_t minimumWork, bool unlimited, int64_t deadline)
{
    GCGrayList& gray = g_GCGrayList;
    int32_t bitCount = g_GCMarkBitmap.wordCount * 32;
    int32_t k = 0;
    while (gray.readPosition < gray.count) {
        GCGrayEntry entry = gray.entries[gray.readPosition];
        if (entry.root)
            g_GCState.forceMark = true;
        entry.object->Mark(g_GCMarkBitmap.words, bitCount);
        g_GCState.forceMark = false;
        entry.object->m_flags &= ~uint32_t(OBJECT_FLAG_QUEUED);
        gray.readPosition++;
        k++;
        // The minimum work comes before the deadline, and the clock is read only at multiples of
        // the period, so a slice can overrun its budget.
        if (!unlimited && k >= minimumWork && k % GC_CLOCK_CHECK_PERIOD == 0 && s_clock() > deadline)
            return false;
    }
    return true;
}

// Raising the epoch makes every earlier mark stamp stale without visiting the objects. The range
// is half open and spans generations 0 to g: slots 10 to 40 and 5 to 20 give 5 up to 41.
static void Collect_Begin(int32_t g)
{
    g_GCState.epoch++;
    g_GCState.generation = g;
    g_GCGenerations[g].traversalTime = 0;
    int32_t low = 0x7FFFFFFF, high = -1;
    for (int32_t h = 0; h <= g; h++) {
        if (g_GCGenerations[h].lowestSlot < low)
            low = g_GCGenerations[h].lowestSlot;
        if (g_GCGenerations[h].highestSlot > high)
            high = g_GCGenerations[h].highestSlot;
    }
    g_GCState.rangeLow = low;
    g_GCState.rangeHigh = high + 1;
    GC_ClearGrayList();
    g_GCState.inProgress = true;
    g_GCState.touched = 0;
    g_GCState.markingGeneration = g;
    // The set of g alone is enough because of how the write barrier fills the sets. When a
    // generation 3 container stores a generation 0 value, set 0 gets the value and sets 1 and 2
    // get the container, through which marking reaches the value.
    if (GCObjectSet* set = g_GCGenerations[g].rememberedSet)
        for (int32_t i = 0; i < set->m_capacity; i++)
            if (set->m_entries[i].hash != 0)
                GC_QueueObject(set->m_entries[i].value, true);
    // The listed roots (instances) are roots of every generation's collection, young ones included.
    if (const GCObjectContainer* container = g_GCRootContainer)
        for (int32_t i = 0; i < container->m_instanceEnd; i++)
            if (container->m_instances[i])
                GC_QueueObject(container->m_instances[i], false);
}

static void Collect_Statistics(int32_t g, int32_t count, int64_t start)
{
    GCGeneration& gen = g_GCGenerations[g];
    int32_t touched = g_GCState.touched;
    int32_t collected = gen.collected;
    // A first collection that touched nothing (an empty generation after a room start) is no baseline:
    // the choice of the next target reads a zero baseline as "collect generation 0 again", and as long
    // as only generation 0 runs the baseline is never taken again, so objects that its remembered set
    // still holds (dropped roots) would never be reclaimed. The next collection that touches something
    // measures it.
    if (gen.lastFrame == -1 || gen.baselineTouched == 0) {
        gen.baselineTouched = touched;
        gen.baselineCollected = collected;
    }
    // Retakes the baseline when an older generation was collected since this one's last run: last
    // run 5, an older one at 6, now 7. It must be tested before lastFrame is overwritten below.
    if (gen.lastFrame + 1 < count && g < 4) {
        bool laterAbove = false;
        for (int32_t h = g + 1; h < GC_GENERATION_COUNT; h++)
            laterAbove |= g_GCGenerations[h].lastFrame > gen.lastFrame;
        if (laterAbove) {
            gen.baselineTouched = touched;
            gen.collectedFraction = touched ? float(collected) / float(touched) : 4096.0f;
        }
    }
    gen.lastFrame = count;
    gen.touched = touched;
    // Added, not assigned: slices that stopped early have already put in their own time.
    gen.traversalTime += s_clock() - start;
}

// The g passed in counts only when a collection starts; a resumed one keeps its own generation. An
// early return after that leaves inProgress set, and the next step continues.
static void Collect_Step(int32_t g, int32_t count, bool unlimited)
{
    int32_t live = g_GCObjectTable.liveCount;
    Collect_ResizeBitmap(g_GCState.inProgress);
    if (!g_GCState.inProgress) {
        if (g > 4)
            return;
        Collect_Begin(g);
    }
    g = g_GCState.generation;
    int64_t start = s_clock();
    int64_t deadline = start + g_GCSettings.sliceBudget;
    // The extra roots are what the runtime holds outside the object graph (layer-script code, room
    // records, the debugger link), rebuilt at every step.
    GCGeneration& generation = g_GCGenerations[g];
    generation.ClearRoots();
    for (int32_t h = 0; h < GC_HELD_COUNT; h++)
        generation.AddRoot(GC_HeldObject(GCHeldObject(h)), true);
    for (int32_t i = 0; i < generation.extraRootCount; i++)
        GC_QueueObject(generation.extraRoots[i], true);
    // What running code holds outside the graph is a root while held: the objects being written into,
    // native locals, and the interpreter's stacks, iterators and pending exception (marked by the
    // interpreter, the one call up from the collector), so a collection may run at any allocation.
    for (int32_t i = 0; i < g_GCContextStack.count; i++)
        GC_QueueObject(g_GCContextStack.objects[i], true);
    GC_MarkLocalRoots();
    VM_MarkRoots();

    GCSettings& s = g_GCSettings;
    int32_t minimumWork = 0;
    if (s.previousLiveCount >= 0) {
        int32_t growth = live - s.previousLiveCount;
        // Smoothed to about three times the objects gained per step, so marking outruns allocation
        // whatever the budget. A steady gain of 500 adds 30 each step and settles at 30 / 0.02 =
        // 1500 objects; a shrinking count adds 0 and the rate decays.
        s.allocationRate = 0.02f * 3.0f * float(growth > 0 ? growth : 0) + 0.98f * s.allocationRate;
        minimumWork = int32_t(s.allocationRate);
    }
    s.previousLiveCount = live;

    if (!GC_MarkGray(minimumWork, unlimited, deadline)) {
        g_GCGenerations[g].traversalTime += s_clock() - start;
        return;
    }
    if (s.freeMode) {
        // The worker may still be freeing the previous batch. A sliced step leaves the sweep to a
        // later step, while a complete collection waits; either way the old batch is merged before
        // a new sweep.
        if (!GC_ThreadIdle()) {
            if (!unlimited)
                return;
            GC_WaitForThread();
        }
        GC_MergeThreadResults();
    }
    // The mode switches only here, with the old batch merged and the new sweep not begun, so
    // turning it off leaves no batch behind.
    s.freeMode = s.freeModeRequested;

    GC_FindDisposeStructs(g);
    g_GCState.markingGeneration = GC_NO_GENERATION;
    g_GCGenerations[g].collected = 0;
    GC_Sweep(g, live);
    if (s.freeMode) {
        if (g_GCThread.pendingFree.count > 0)
            GC_HandOver();
        else
            g_GCThread.batchTime.store(0, std::memory_order_relaxed);
    }
    GC_MoveRememberedSets(g);
    if (g >= 2)
        GC_PromoteAndCompact(g);
    Collect_Statistics(g, count, start);
    g_GCState.inProgress = false;
    g_GCState.rangeLow = 0;
    g_GCState.rangeHigh = 0;
    s.lastCollected = g;
    s.finishedThisStep = true;
}

// Shrinks sets under one sixteenth full, as Collect_Begin walks the whole capacity: 1024 entries
// with 60 used shrink, with 64 they stay.
static void Collect_ShrinkSparseSets(int32_t target)
{
    for (int32_t h = 0; h < target && h < GC_GENERATION_COUNT; h++) {
        GCObjectSet* set = g_GCGenerations[h].rememberedSet;
        if (set && set->m_capacity >= 17 && set->m_capacity > 16 * set->m_count)
            set->Shrink(GC_REMEMBERED_SET_CAPACITY);
    }
}

void GC_Collect(int32_t target)
{
    GCSettings& s = g_GCSettings;
    s.finishedThisStep = false;
    // An explicit target does not pass this gate by itself, which is why GC_CollectAll switches
    // auto collect on first.
    if (!s.autoCollect && !s.forceRequest)
        return;
    if (target < 0 && !s.forceRequest && g_GCState.inProgress) {
        Collect_Step(g_GCState.generation, s.collectionCount, false);
    } else {
        bool unlimited = false;
        if (target >= 0 || s.forceRequest) {
            g_GCState.inProgress = false; // the abandoned marks are discarded by the new collection
            s.forceRequest = false;
            unlimited = true;
            if (target >= 0)
                s.nextTarget = target;
        }
        Collect_ShrinkSparseSets(s.nextTarget);
        Collect_Step(s.nextTarget, s.collectionCount, unlimited);
    }
    if (g_GCState.inProgress || !s.finishedThisStep)
        return;
    s.nextTarget = GC_ChooseNextTarget(g_GCGenerations, s.lastCollected);
    s.collectionCount++;
    // Comes last, when the collection is closed and the next target chosen, so code run by a
    // "dispose" finds no collection half done.
    GC_CallDisposes();
}

static void Collect_SettleThread()
{
    if (!g_GCSettings.freeMode)
        return;
    GC_WaitForThread();
    GC_MergeThreadResults();
}

void GC_CollectAll()
{
    if (g_HeadlessMode)
        return;
    bool saved = g_GCSettings.autoCollect;
    g_GCSettings.autoCollect = true;
    // The caller's auto collect setting is put back even when the collection throws.
    try {
        GC_Collect(4);
    } catch (...) {
        g_GCSettings.autoCollect = saved;
        throw;
    }
    Collect_SettleThread();
    g_GCSettings.autoCollect = saved;
}

void GC_Reset()
{
    Collect_SettleThread();
    g_GCSettings.nextTarget = 0;
    g_GCSettings.collectionCount = 0;
    for (GCGeneration& g : g_GCGenerations)
        g.Reset();
}

void GC_ReleaseGlobals()
{
    Collect_SettleThread();
    // Needs the global object's pointer, so it goes before the clearing. The lines below only
    // forget pointers and free nothing; with the container null, Collect_Begin finds no listed
    // roots.
    GC_RemoveFromGenerations(g_GlobalObject);
    g_GlobalObject = nullptr;
    g_JSGlobalScope = nullptr;
    g_GCRootContainer = nullptr;
    g_JSObjectPrototype = nullptr;
    g_JSFunctionPrototype = nullptr;
    g_StructObjectPrototype = nullptr;
    g_JSLengthId = -1;
}
