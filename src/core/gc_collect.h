// The collection cycle: GC_Collect and its time-sliced step, the choice of the next generation, the
// full collection, the reset and the release of the globals.
#pragma once
#include <cstdint>

struct GCGeneration;

struct GCSettings {
    bool autoCollect;          // GC_Collect works each step only while set
    bool forceRequest;         // the next GC_Collect runs a complete collection
    int32_t nextTarget;
    int64_t sliceBudget;       // µs of marking per step
    int32_t collectionCount;
    int32_t lastCollected;
    bool finishedThisStep;
    int32_t previousLiveCount; // -1 before the first step
    float allocationRate;
    bool freeMode;             // the collector thread frees the dead
    bool freeModeRequested;    // takes effect when marking completes
};

extern GCSettings g_GCSettings;

constexpr int64_t GC_DEFAULT_SLICE_BUDGET = 100;
constexpr int32_t GC_CLOCK_CHECK_PERIOD = 32;
constexpr int32_t GC_HIGHEST_AUTOMATIC_GENERATION = 3;

// -1: the per-step call; 0..4: a complete collection of that generation now.
void GC_Collect(int32_t target);
// A complete collection of generation 4 even while auto collect is off; nothing under "-headless".
void GC_CollectAll();
void GC_Reset();
// Forgets the global object, the root container and the runtime's shared prototypes; calls no "dispose".
void GC_ReleaseGlobals();

// What gc_collect asks for: a complete collection of generation 3 at the next step.
void GC_RequestCollect();
// Negative budgets are stored as 0.
void GC_SetSliceBudget(int64_t microseconds);
// Sets both the mode in force and the requested one.
void GC_SetFreeMode(bool on);
// What "MultithreadGCOn" and "MultithreadGCOff" ask for; it takes effect when marking completes.
void GC_RequestFreeMode(bool on);

// The next target after a collection of generation `last`, from the statistics of the given generations
// (five records); it may update the collected fraction of `last` and generation 3's baseline touched.
int32_t GC_ChooseNextTarget(GCGeneration* generations, int32_t last);

// Test seam: the clock of the marking budget; null restores Timing_Time.
typedef int64_t (*GCClockFunction)();
void GC_SetClock(GCClockFunction clock);
