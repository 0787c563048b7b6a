// Reading grid cells as compiled code does (the direct entry with and without checks, and ds_grid_get through
// the builtin table) against a bounds-checked read of a vector of 16-byte values followed by a value copy.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdint>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/data_setup.h"
#include "data/ds_direct.h"
#include "data/ds_grid.h"
#include "data/ds_native.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"

namespace {

constexpr int32_t kSide = 64;

// A 64 x 64 grid of reals and the same numbers in a vector of values.
struct Fixture {
    int32_t grid;
    std::vector<RValue> cells;
    // Index of ds_grid_get in the builtin table, -1 until the constructor looks it up.
    int32_t gridGet = -1;
    Fixture()
    {
        // The allocator comes up before the grid is created, and registration comes before the
        // lookup by name.
        MemoryManager::Init();
        DS_RegisterFunctions();
        Code_Function_Find("ds_grid_get", &gridGet);
        grid = DsGrid_Create(kSide, kSide);
        cells.resize(static_cast<size_t>(kSide) * kSide);
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                RValue v{};
                // Gives each cell its own number, since y stays below 1000: cell (2, 5) holds
                // 2005.
                v.real = x * 1000 + y;
                v.kind = VALUE_REAL;
                DsGrid_SetCell(DsGrid_Get(grid), x, y, &v);
                // The vector is laid out row by row, so cell (2, 5) is at index 2 + 5 * 64 = 322.
                // The baseline's index formula must match this.
                cells[static_cast<size_t>(x + y * kSide)] = v;
            }
        }
    }
};

// One fixture, built on first use, serves all four benchmarks, so they read equal contents.
const Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The next cell of a walk over the whole grid, column after column.
inline void Step(int32_t& x, int32_t& y)
{
    // y moves first, so neighbouring steps are a whole row of 64 values apart in the vector. (0,
    // 63) is followed by (1, 0), and (63, 63) goes back to (0, 0), so the walk never leaves the
    // grid.
    if (++y == kSide) {
        y = 0;
        if (++x == kSide)
            x = 0;
    }
}

} // namespace

static void BM_VectorCheckedReadCopy(benchmark::State& state)
{
    const Fixture& f = Shared();
    const RValue* data = f.cells.data();
    int32_t width = kSide, height = kSide;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    int32_t x = 0, y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data);
        // One unsigned comparison covers both ends of a range, as -1 becomes 4294967295 and fails
        // like any index that is too large. The row offset is widened to 64 bits before the
        // multiplication so it can't overflow.
        if (static_cast<uint32_t>(x) < static_cast<uint32_t>(width) && static_cast<uint32_t>(y) < static_cast<uint32_t>(height))
            RValue_Assign(&result, &data[x + static_cast<int64_t>(y) * width]);
        benchmark::DoNotOptimize(&result);
        Step(x, y);
    }
    RValue_Release(&result);
}
BENCHMARK(BM_VectorCheckedReadCopy);

// The common loop of the two direct benchmarks. The switch for the checks is global, so it is set
// before the loop and put back to true afterwards; otherwise the benchmarks that run later would
// inherit the unchecked setting.
static void GridGetDirect(benchmark::State& state, bool checks)
{
    const Fixture& f = Shared();
    g_DsGridChecks = checks;
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    int32_t x = 0, y = 0;
    for (auto _ : state) {
        F_DsGridGet(&result, f.grid, x, y);
        benchmark::DoNotOptimize(&result);
        Step(x, y);
    }
    g_DsGridChecks = true;
    RValue_Release(&result);
}

static void BM_DsGridGetChecked(benchmark::State& state)
{
    GridGetDirect(state, true);
}
BENCHMARK(BM_DsGridGetChecked);

static void BM_DsGridGetUnchecked(benchmark::State& state)
{
    GridGetDirect(state, false);
}
BENCHMARK(BM_DsGridGetUnchecked);

static void BM_DsGridGetBuiltin(benchmark::State& state)
{
    const Fixture& f = Shared();
    // Zeroed once; after that the loop changes just the real part of the two coordinates, which
    // the call sees through args.
    RValue gridArg{}, xArg{}, yArg{};
    gridArg.real = f.grid;
    RValue* args[3] = {&gridArg, &xArg, &yArg};
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    int32_t x = 0, y = 0;
    for (auto _ : state) {
        xArg.real = x;
        yArg.real = y;
        CallBuiltinByIndex(nullptr, nullptr, result, 3, f.gridGet, args);
        benchmark::DoNotOptimize(&result);
        Step(x, y);
    }
    RValue_Release(&result);
}
BENCHMARK(BM_DsGridGetBuiltin);

int main(int argc, char** argv)
{
    // All three are held against the same bounds-checked read, the unchecked entry too, which gets
    // the tightest limit of 1.2.
    const RatioTarget targets[] = {
        {"BM_DsGridGetChecked", "BM_VectorCheckedReadCopy", 1.5},
        {"BM_DsGridGetUnchecked", "BM_VectorCheckedReadCopy", 1.2},
        {"BM_DsGridGetBuiltin", "BM_VectorCheckedReadCopy", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
