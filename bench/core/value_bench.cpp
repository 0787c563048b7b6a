// Copy plus release of values by kind, against a plain 16-byte struct copy.
#include "core/rvalue.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

namespace {

// 8 + 4 + 4 bytes leave no padding.
struct Plain16 {
    uint64_t payload;
    uint32_t flags;
    uint32_t kind;
};

RValue Undefined()
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}

// The loop relies on dst owning nothing when RValue_InitCopy writes it: it starts undefined, and
// each turn ends with a release. Passing the addresses to DoNotOptimize and clobbering memory
// makes the compiler reload src and really store dst.
void CopyRelease(benchmark::State& state, RValue& src)
{
    RValue dst = Undefined();
    for (auto _ : state) {
        benchmark::DoNotOptimize(&src);
        RValue_InitCopy(&dst, &src);
        benchmark::DoNotOptimize(&dst);
        RValue_Release(&dst);
        benchmark::ClobberMemory();
    }
}

} // namespace

static void BM_PlainStructCopy(benchmark::State& state)
{
    Plain16 src{0x4045000000000000ull, 0, 0};
    Plain16 dst{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&src);
        dst = src;
        benchmark::DoNotOptimize(&dst);
        // A second whole-struct store takes the place of the release, so the baseline also writes
        // dst twice per turn.
        dst = Plain16{0, 0, 5};
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainStructCopy);

static void BM_NumberCopyRelease(benchmark::State& state)
{
    RValue src = Undefined();
    src.kind = VALUE_REAL;
    src.real = 42.0;
    CopyRelease(state, src);
}
BENCHMARK(BM_NumberCopyRelease);

static void BM_SharedStringCopyRelease(benchmark::State& state)
{
    RValue src = Undefined();
    RValue_SetString(&src, "a shared string value");
    CopyRelease(state, src);
    // src keeps its own hold on the string throughout the loop, so it is given up here, after the
    // last copy.
    RValue_Release(&src);
}
BENCHMARK(BM_SharedStringCopyRelease);

static void BM_ArrayCopyRelease(benchmark::State& state)
{
    // The array is a local that outlives the loop and is destroyed by its scope.
    RefDynamicArrayOfRValue array;
    RValue src = Undefined();
    src.kind = VALUE_ARRAY;
    src.arr = &array;
    CopyRelease(state, src);
}
BENCHMARK(BM_ArrayCopyRelease);

int main(int argc, char** argv)
{
    // The limits chain: a string copy may take 3.0 times a number copy, which may take 1.5 times
    // the plain one, so 4.5 times in all.
    const RatioTarget targets[] = {
        {"BM_NumberCopyRelease", "BM_PlainStructCopy", 1.5},
        {"BM_SharedStringCopyRelease", "BM_NumberCopyRelease", 3.0},
        {"BM_ArrayCopyRelease", "BM_NumberCopyRelease", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
