// Collector pauses over 100,000 live structs: one time-sliced marking step, an unlimited collection
// with nothing dead and one that frees half, against a read of every member value of those structs.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/gc.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/rvalue.h"

namespace {

constexpr int kStructs = 100000;
constexpr int kPerHolder = 100;
constexpr int kMembers = 4;
constexpr int32_t kFirstId = 100000;

struct World {
    std::vector<ZyObjectBase*> holders;
    std::vector<ZyObjectBase*> structs;
};

void World_Setup()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    g_GCNewObjectGeneration = 4;
    g_GCRootContainer = new GCObjectContainer(0);
    g_GCNewObjectGeneration = 0;
    g_GCGenerations[4].AddToSet(g_GCRootContainer);
    GC_StartThread();
    GC_SetFreeMode(true);
}

// Structs held by holders, the holders rooted in the container.
World World_Make(int structs)
{
    World w;
    for (int i = 0; i < structs; i++) {
        if (i % kPerHolder == 0) {
            w.holders.push_back(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
            GC_AddRoot(w.holders.back());
        }
        ZyObjectBase* s = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        for (int m = 0; m < kMembers; m++) {
            RValue* cell = s->GetOrAddSlot(kFirstId + m);
            cell->real = i + m;
            cell->kind = VALUE_REAL;
        }
        RValue* link = w.holders.back()->GetOrAddSlot(kFirstId + kMembers + i % kPerHolder);
        link->obj = s;
        link->kind = VALUE_OBJECT;
        w.structs.push_back(s);
    }
    return w;
}

void World_Drop(World& w)
{
    for (ZyObjectBase* h : w.holders)
        GC_RemoveRoot(h);
    GC_CollectAll();
    w = World{};
}

void Settle()
{
    GC_WaitForThread();
    GC_MergeThreadResults();
}

// Pauses are wall time, since an unlimited collection may wait for the collector thread; the baseline
// is timed the same way.
void BM_ReadEveryMember(benchmark::State& state)
{
    World_Setup();
    World w = World_Make(kStructs);
    for (auto _ : state) {
        double sum = 0;
        for (ZyObjectBase* s : w.structs)
            for (int m = 0; m < kMembers; m++)
                sum += s->FindSlot(kFirstId + m)->real;
        benchmark::DoNotOptimize(sum);
    }
    World_Drop(w);
}
BENCHMARK(BM_ReadEveryMember)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MarkingStep(benchmark::State& state)
{
    World_Setup();
    World w = World_Make(kStructs);
    GC_SetSliceBudget(GC_DEFAULT_SLICE_BUDGET);
    double longest = 0;
    int64_t finished = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        GC_Collect(-1);
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(us / 1e6);
        longest = std::max(longest, us);
        finished += g_GCSettings.finishedThisStep;
    }
    state.counters["max_us"] = longest;
    state.counters["collections"] = double(finished);
    Settle();
    World_Drop(w);
}
BENCHMARK(BM_MarkingStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

// One whole collection of the generations the step would choose next, without a slice limit. A bare
// GC_Collect(0) would look at the youngest generation only and leave the dead of older ones for ever.
void Collect_AsTheStepChooses()
{
    g_GCSettings.forceRequest = true;
    GC_Collect(-1);
}

void BM_UnlimitedNothingDead(benchmark::State& state)
{
    World_Setup();
    World w = World_Make(kStructs);
    for (auto _ : state)
        Collect_AsTheStepChooses();
    Settle();
    World_Drop(w);
}
BENCHMARK(BM_UnlimitedNothingDead)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Main-thread time only: the freeing itself runs on "GC Thread" and is merged outside the timing.
void BM_UnlimitedHalfDead(benchmark::State& state)
{
    World_Setup();
    for (auto _ : state) {
        state.PauseTiming();
        World w = World_Make(kStructs);
        for (size_t i = 0; i < w.holders.size(); i += 2)
            GC_RemoveRoot(w.holders[i]);
        state.ResumeTiming();
        Collect_AsTheStepChooses();
        state.PauseTiming();
        Settle();
        World_Drop(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UnlimitedHalfDead)->Unit(benchmark::kMicrosecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_MarkingStep", "100us", 1.5},  // mean pause against the slice budget
        {"BM_UnlimitedNothingDead", "BM_ReadEveryMember", 3.0},
        {"BM_UnlimitedHalfDead", "BM_ReadEveryMember", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
