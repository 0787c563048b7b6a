// mp_grid_path across a 256 x 256 grid whose blocked rows leave one serpentine route of about 32,900
// cells, against a plain breadth-first search over a vector copy of the same grid that records the same
// route. Building the path must stay linear in the route: within 3 x of the plain search.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/memory_manager.h"
#include "instance/motion_grid.h"
#include "instance/path_table.h"

namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kCell = 4;

// Every odd row is blocked but for one gap, at the right end and the left end in turn.
struct Fixture {
    int32_t grid;
    int32_t path;
    std::vector<int32_t> cells;  // the same cells, i * side + j
    int32_t xs = kCell / 2, ys = kCell / 2;
    int32_t xg, yg;
    Fixture()
    {
        MemoryManager::Init();
        grid = MPGrid_Create(0, 0, kSide, kSide, kCell, kCell);
        path = Path_Add();
        cells.assign(size_t(kSide) * kSide, 0);
        for (int32_t j = 1; j < kSide; j += 2) {
            int32_t gap = (j / 2) % 2 == 0 ? kSide - 1 : 0;
            for (int32_t i = 0; i < kSide; i++) {
                if (i == gap && j < kSide - 1)
                    continue;
                MPGrid_AddCell(grid, i, j);
                cells[size_t(i) * kSide + j] = -1;
            }
        }
        // The last free row runs right to left: the route ends at its left end.
        xg = kCell / 2;
        yg = (kSide - 2) * kCell + kCell / 2;
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// Breadth-first search over the copy, then the route walked back through the wave values.
bool PlainSearch(const Fixture& f, std::vector<int32_t>& wave, std::vector<int32_t>& queue,
                 std::vector<std::pair<float, float>>& route)
{
    wave = f.cells;
    int32_t si = f.xs / kCell, sj = f.ys / kCell, gi = f.xg / kCell, gj = f.yg / kCell;
    size_t head = 0;
    queue.clear();
    queue.push_back(si * kSide + sj);
    wave[size_t(si) * kSide + sj] = 1;
    bool found = false;
    while (head < queue.size()) {
        int32_t c = queue[head++];
        int32_t i = c / kSide, j = c % kSide;
        if (i == gi && j == gj) {
            found = true;
            break;
        }
        int32_t d = wave[size_t(c)];
        const int32_t next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[0] >= kSide || n[1] < 0 || n[1] >= kSide)
                continue;
            int32_t k = n[0] * kSide + n[1];
            if (wave[size_t(k)] == 0) {
                wave[size_t(k)] = d + 1;
                queue.push_back(k);
            }
        }
    }
    route.clear();
    if (!found)
        return false;
    route.emplace_back(float(f.xg), float(f.yg));
    int32_t i = gi, j = gj;
    while (!(i == si && j == sj)) {
        int32_t w = wave[size_t(i) * kSide + j];
        const int32_t next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
        for (const auto& n : next) {
            if (n[0] >= 0 && n[0] < kSide && n[1] >= 0 && n[1] < kSide && wave[size_t(n[0]) * kSide + n[1]] == w - 1) {
                i = n[0], j = n[1];
                break;
            }
        }
        if (!(i == si && j == sj))
            route.emplace_back(float(i * kCell + kCell / 2), float(j * kCell + kCell / 2));
    }
    route.emplace_back(float(f.xs), float(f.ys));
    std::vector<std::pair<float, float>> forward(route.rbegin(), route.rend());
    route.swap(forward);
    return true;
}

} // namespace

static void BM_PlainBreadthFirst(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<int32_t> wave, queue;
    std::vector<std::pair<float, float>> route;
    queue.reserve(size_t(kSide) * kSide);
    for (auto _ : state) {
        bool found = PlainSearch(f, wave, queue, route);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["route"] = double(route.size());
}
BENCHMARK(BM_PlainBreadthFirst)->Unit(benchmark::kMicrosecond);

static void BM_MpGridPath(benchmark::State& state)
{
    Fixture& f = Shared();
    CPath* path = Path_Data(f.path);
    for (auto _ : state) {
        bool found = MPGrid_Path(f.grid, path, f.xs, f.ys, f.xg, f.yg, false);
        benchmark::DoNotOptimize(found);
    }
    state.counters["route"] = double(path->GetNumber());
}
BENCHMARK(BM_MpGridPath)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_MpGridPath", "BM_PlainBreadthFirst", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
