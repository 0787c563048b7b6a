// CHashMap with int and pointer keys against std::unordered_map: find hit, find miss, insert.
#include "core/hash_map.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

using IntMap = CHashMap<int32_t, int64_t, CHashMapIntKey>;
using PtrMap = CHashMapPointerSet<int64_t>;
using IntStd = std::unordered_map<int32_t, int64_t>;
using PtrStd = std::unordered_map<int64_t*, int64_t*>;

// Keys number `first` to `first + n - 1` of a fixed random sequence.
struct IntKeys {
    using Key = int32_t;
    // Draws first + n values and drops the leading ones, so a key's number fixes its value however
    // the range is split.
    std::vector<Key> Make(size_t first, size_t n)
    {
        std::mt19937 random(1);
        std::vector<Key> keys(first + n);
        for (auto& k : keys)
            k = static_cast<Key>(random());
        keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(first));
        return keys;
    }
};

// Object addresses as the collector sees them: one 64-byte allocation apart.
struct PtrKeys {
    using Key = int64_t*;
    // Owns the memory the keys point into, so it must outlive them. A second Make may move it and
    // leave earlier keys dangling.
    std::vector<int64_t> storage;
    std::vector<Key> Make(size_t first, size_t n)
    {
        // Eight int64_t make the 64 bytes of one key: with first 0, key 3 points at element 24,
        // byte 192.
        storage.resize((first + n) * 8);
        std::vector<Key> keys(n);
        for (size_t i = 0; i < n; i++)
            keys[i] = &storage[(first + i) * 8];
        // Shuffling keeps the insert and probe order from following the addresses, and in BM_Find
        // it also mixes the present and absent halves. The fixed seed repeats the order on each
        // run.
        std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
        return keys;
    }
};

// The Put and Has overloads give both map families one spelling, so the benchmark bodies are
// shared. The value is made from the key itself: int key 5 stores 5.
template <typename K, typename V, typename T>
void Put(CHashMap<K, V, T>& map, K key)
{
    map.Insert(key, V(key));
}
template <typename K, typename V>
void Put(std::unordered_map<K, V>& map, K key)
{
    map.emplace(key, V(key));
}
template <typename K, typename V, typename T>
bool Has(const CHashMap<K, V, T>& map, K key)
{
    return map.Find(key) != nullptr;
}
template <typename K, typename V>
bool Has(const std::unordered_map<K, V>& map, K key)
{
    return map.find(key) != map.end();
}
// Builds an empty map with a small starting size where the type accepts one. std::unordered_map
// takes the first branch too, since it can be built from a bucket count, so its later growth is
// part of the insert timing.
template <typename Map>
Map MakeMap()
{
    if constexpr (std::is_constructible_v<Map, int32_t>)
        return Map(8);
    else
        return Map();
}

// Fills a map with the first n pool keys and then times one lookup per iteration. Filling is
// outside the timed loop.
template <typename Map, typename Keys>
void BM_Find(benchmark::State& state, bool hit)
{
    size_t n = static_cast<size_t>(state.range(0));
    Keys source;
    // Present and absent keys come from one interleaved pool.
    auto pool = source.Make(0, 2 * n);
    std::vector<typename Keys::Key> keys(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(n));
    // With n = 1000, hits probe pool entries 0 to 999, the very keys inserted, and misses probe
    // 1000 to 1999.
    std::vector<typename Keys::Key> probes(pool.begin() + static_cast<std::ptrdiff_t>(hit ? 0 : n),
                                           pool.begin() + static_cast<std::ptrdiff_t>(hit ? n : 2 * n));
    Map map = MakeMap<Map>();
    for (auto k : keys)
        Put(map, k);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Has(map, probes[i]));
        // Wraps round by comparison, which keeps a division out of the timed loop. It relies on at
        // least one probe.
        i = i + 1 == probes.size() ? 0 : i + 1;
    }
}

// One iteration builds a map, inserts all n keys and destroys the map, so construction, growth and
// freeing are all timed. Only the keys are made beforehand.
template <typename Map, typename Keys>
void BM_Insert(benchmark::State& state)
{
    size_t n = static_cast<size_t>(state.range(0));
    Keys source;
    auto keys = source.Make(0, n);
    for (auto _ : state) {
        Map map = MakeMap<Map>();
        for (auto k : keys)
            Put(map, k);
        benchmark::DoNotOptimize(&map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// These wrappers bind the hit flag, as a registered function takes only the state, and give the
// short names that main's targets use.
static void BM_IntMapFindHit(benchmark::State& state) { BM_Find<IntMap, IntKeys>(state, true); }
static void BM_IntStdFindHit(benchmark::State& state) { BM_Find<IntStd, IntKeys>(state, true); }
static void BM_IntMapFindMiss(benchmark::State& state) { BM_Find<IntMap, IntKeys>(state, false); }
static void BM_IntStdFindMiss(benchmark::State& state) { BM_Find<IntStd, IntKeys>(state, false); }
static void BM_PtrMapFindHit(benchmark::State& state) { BM_Find<PtrMap, PtrKeys>(state, true); }
static void BM_PtrStdFindHit(benchmark::State& state) { BM_Find<PtrStd, PtrKeys>(state, true); }
static void BM_PtrMapFindMiss(benchmark::State& state) { BM_Find<PtrMap, PtrKeys>(state, false); }
static void BM_PtrStdFindMiss(benchmark::State& state) { BM_Find<PtrStd, PtrKeys>(state, false); }
BENCHMARK(BM_IntMapFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntStdFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntMapFindMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntStdFindMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrMapFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrStdFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrMapFindMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrStdFindMiss)->Arg(1000)->Arg(100000);
// The registered name contains the template arguments as written here, such as "BM_Insert<IntMap,
// IntKeys>/1000", so renaming an alias means changing the target rows too.
BENCHMARK_TEMPLATE(BM_Insert, IntMap, IntKeys)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_Insert, IntStd, IntKeys)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_Insert, PtrMap, PtrKeys)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_Insert, PtrStd, PtrKeys)->Arg(1000)->Arg(100000);

// No slower than std::unordered_map in the same run, for every key kind, operation and size.
int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_IntMapFindHit/1000", "BM_IntStdFindHit/1000", 1.0},
        {"BM_IntMapFindHit/100000", "BM_IntStdFindHit/100000", 1.0},
        {"BM_IntMapFindMiss/1000", "BM_IntStdFindMiss/1000", 1.0},
        {"BM_IntMapFindMiss/100000", "BM_IntStdFindMiss/100000", 1.0},
        {"BM_PtrMapFindHit/1000", "BM_PtrStdFindHit/1000", 1.0},
        {"BM_PtrMapFindHit/100000", "BM_PtrStdFindHit/100000", 1.0},
        {"BM_PtrMapFindMiss/1000", "BM_PtrStdFindMiss/1000", 1.0},
        {"BM_PtrMapFindMiss/100000", "BM_PtrStdFindMiss/100000", 1.0},
        {"BM_Insert<IntMap, IntKeys>/1000", "BM_Insert<IntStd, IntKeys>/1000", 1.0},
        {"BM_Insert<IntMap, IntKeys>/100000", "BM_Insert<IntStd, IntKeys>/100000", 1.0},
        {"BM_Insert<PtrMap, PtrKeys>/1000", "BM_Insert<PtrStd, PtrKeys>/1000", 1.0},
        {"BM_Insert<PtrMap, PtrKeys>/100000", "BM_Insert<PtrStd, PtrKeys>/100000", 1.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
