// Hot support paths against their standard-library references.
#include "core/numbers.h"
#include "core/text.h"
#include "os/timing.h"
#include "script/profiler.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The seed is set before the loop, so a run starts from the same point of the sequence, and
// DoNotOptimize keeps the otherwise unused result from being dropped.
static void BM_RandomNext32(benchmark::State& state)
{
    Random_SetSeed(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Random_Next32());
}
BENCHMARK(BM_RandomNext32);

static void BM_Mt19937(benchmark::State& state)
{
    // Construction fills the generator's whole state array, so it stays outside the timed loop.
    std::mt19937 rng(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng());
}
BENCHMARK(BM_Mt19937);

// Finite doubles spread over the whole exponent range, the same set for both conversions.
static const std::vector<double>& Bench_Doubles()
{
    // The lambda runs once, on the first call, so both conversion benchmarks read one array and
    // its cost stays out of their loops.
    static std::vector<double> values = [] {
        std::vector<double> v;
        std::mt19937_64 rng(42);
        while (v.size() < 4096) {
            uint64_t bits = rng();
            double x;
            // The bits are copied with memcpy because reading them through a cast pointer would
            // break the aliasing rules.
            std::memcpy(&x, &bits, sizeof x);
            // Random bits can form an infinity, a NaN or a zero; those are thrown away and the
            // loop draws on until 4096 values are kept.
            if (std::isfinite(x) && x != 0)
                v.push_back(x);
        }
        return v;
    }();
    return values;
}

static void BM_DtoaFormat(benchmark::State& state)
{
    const std::vector<double>& values = Bench_Doubles();
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dtoa_Format(buffer, &values[i], 0, 256));
        // The mask wraps the index because the set holds exactly 4096 values, a power of two: 4095
        // + 1 = 4096, and 4096 & 4095 = 0.
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_DtoaFormat);

static void BM_ToCharsShortest(benchmark::State& state)
{
    const std::vector<double>& values = Bench_Doubles();
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, values[i]).ptr);
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_ToCharsShortest);

// A marker pair on a node that already exists, inside a measured frame.
static void BM_ProfilerStartEnd(benchmark::State& state)
{
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    // This section stays open through the timed loop, so the measured markers nest under it; its
    // own end comes after the loop.
    Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_DO_A_STEP);
    for (int32_t id = 0; id < 8; id++) {  // a few siblings to walk past
        Profiler_Start(PROFILER_KIND_BUILTIN, id);
        Profiler_End();
    }
    // Id 3 was already started once among ids 0 to 7 above, so the loop revisits it.
    for (auto _ : state) {
        Profiler_Start(PROFILER_KIND_BUILTIN, 3);
        Profiler_End();
    }
    Profiler_End();
    Profiler_EndFrame();
    Profiler_Free();
}
BENCHMARK(BM_ProfilerStartEnd);

static void BM_ThreeClockReads(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Timing_Time());
        benchmark::DoNotOptimize(Timing_Time());
        benchmark::DoNotOptimize(Timing_Time());
    }
}
BENCHMARK(BM_ThreeClockReads);

int main(int argc, char** argv)
{
    // A row holds the measured benchmark, its reference and the ratio limit; the names must match
    // the registered ones exactly.
    const RatioTarget targets[] = {
        {"BM_RandomNext32", "BM_Mt19937", 1.5},
        {"BM_DtoaFormat", "BM_ToCharsShortest", 2.0},
        {"BM_ProfilerStartEnd", "BM_ThreeClockReads", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
