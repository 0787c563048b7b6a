// Element lookup by id in a room of 10,000 elements, against std::unordered_map<int, void*>::find of
// the same ids in the same run.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "room/layer_manager.h"
#include "room_record/room.h"

namespace {

// Both benchmarks walk the same shuffled id list of one shared world: one asks the layer manager
// for the element, the other looks in a hash map filled with the same ids and pointers as the
// elements were added. Neither loop adds or removes elements, so the two sides always search the
// same set. main hands the pair to the ratio reporter with the figure 1.2.
constexpr int ELEMENT_COUNT = 10000;

// A room whose layers hold 10,000 sprite elements, and their ids in a random order.
struct World {
    CRoom room;
    std::vector<int32_t> ids;
    std::unordered_map<int, void*> map;
    World()
    {
        CLayer* layers[4];
        for (int i = 0; i < 4; i++)
            layers[i] = CLayerManager::AddLayer(&room, i * 100, nullptr);
        for (int i = 0; i < ELEMENT_COUNT; i++) {
            CLayerSpriteElement* e = CLayerManager::NewSpriteElement();
            int32_t id = CLayerManager::AddElement(&room, layers[i % 4], e, false);
            ids.push_back(id);
            map.emplace(id, e);
        }
        // The fixed seed repeats the same order on each run of the binary, and shuffling stops
        // lookups from following the order of creation.
        std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    }
};

// The static is built on the first call, which both benchmarks make before their timed loops, so
// building the room is not measured.
World& TheWorld()
{
    static World world;
    return world;
}

void BM_GetElementFromID(benchmark::State& state)
{
    World& w = TheWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CLayerManager::GetElementFromID(&w.room, w.ids[i]));
        // Wraps without a division: with 10,000 ids, index 9999 is followed by 0.
        i = i + 1 == w.ids.size() ? 0 : i + 1;
    }
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    World& w = TheWorld();
    size_t i = 0;
    for (auto _ : state) {
        auto it = w.map.find(w.ids[i]);
        benchmark::DoNotOptimize(it == w.map.end() ? nullptr : it->second);
        i = i + 1 == w.ids.size() ? 0 : i + 1;
    }
}

} // namespace

BENCHMARK(BM_GetElementFromID);
BENCHMARK(BM_UnorderedMapFind);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_GetElementFromID", "BM_UnorderedMapFind", 1.2}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
