// The render-state stack against copying its block: a push and pop that change nothing, and a push,
// blend change, pop and flush that leave nothing for GL.
#include <cstring>

#include <benchmark/benchmark.h>

#include "gpu/graphics.h"
#include "ratio_reporter.h"

// 36 render and 80 sampler words: the requested block a push saves.
static void BM_TwoBlockCopies(benchmark::State& state)
{
    static uint32_t block[116], saved[116];
    for (uint32_t i = 0; i < 116; i++)
        block[i] = i;
    for (auto _ : state) {
        std::memcpy(saved, block, sizeof block);
        benchmark::ClobberMemory();
        std::memcpy(block, saved, sizeof block);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoBlockCopies);

static void BM_PushPop(benchmark::State& state)
{
    GPUState_Init();
    GPUState_Flush();
    for (auto _ : state) {
        GPUState_Push();
        GPUState_Pop();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PushPop);

static void BM_PushBlendPopFlush(benchmark::State& state)
{
    GPUState_Init();
    GPUState_Flush();
    for (auto _ : state) {
        GPUState_Push();
        GPUState_SetBlendMode(1);
        GPUState_Pop();
        GPUState_Flush();
        benchmark::ClobberMemory();
    }
    if (g_GPUState.pending != 0)
        state.SkipWithError("a state reached the flush");
}
BENCHMARK(BM_PushBlendPopFlush);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_PushPop", "BM_TwoBlockCopies", 3.0},
        {"BM_PushBlendPopFlush", "BM_TwoBlockCopies", 4.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
