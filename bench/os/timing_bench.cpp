// Timing_Time against a bare monotonic clock read: the profiler and collector budget read it often.
#include "os/timing.h"

#include <time.h>

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

static void BM_BareClockGettime(benchmark::State& state)
{
    for (auto _ : state) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_BareClockGettime);

static void BM_TimingTime(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Timing_Time());
}
BENCHMARK(BM_TimingTime);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_TimingTime", "BM_BareClockGettime", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
