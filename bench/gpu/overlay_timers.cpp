// Debug-overlay timers against the clock reads they are made of: a frame of 1,000 timers pushed and
// popped, against 1,000 pairs of Timing_Time calls.
#include <benchmark/benchmark.h>

#include "os/timing.h"
#include "draw/debug_overlay.h"
#include "ratio_reporter.h"

constexpr int PAIRS = 1000;

static void BM_TimingTimePairs(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < PAIRS; i++) {
            benchmark::DoNotOptimize(Timing_Time());
            benchmark::DoNotOptimize(Timing_Time());
        }
    }
}
BENCHMARK(BM_TimingTimePairs);

// Each frame begins afresh, as the graphics back end begins every frame, so the 1,000 timers fit.
static void BM_OverlayTimerPairs(benchmark::State& state)
{
    for (auto _ : state) {
        DebugOverlay_BeginFrame();
        for (int i = 0; i < PAIRS; i++) {
            DebugOverlay_PushTimer(0xFF00FF00u, "bench");
            DebugOverlay_PopTimer();
        }
        benchmark::DoNotOptimize(g_DebugOverlay.timerCount);
    }
}
BENCHMARK(BM_OverlayTimerPairs);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_OverlayTimerPairs", "BM_TimingTimePairs", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
