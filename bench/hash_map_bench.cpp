// CHashMap with int and pointer keys against std::unordered_map: find hit, find miss, insert.
#include "core/hash_map.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using IntMap = CHashMap<int32_t, int64_t, CHashMapIntKey>;
using PtrMap = CHashMapPointerSet<int64_t>;

// The keys depend only on n and seed, so a CHashMap benchmark and its std::unordered_map twin work
// on identical keys in identical order. A value may be drawn twice, which leaves a filled map with
// fewer than n entries.
std::vector<int32_t> IntKeys(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int32_t> keys(n);
    // mt19937 yields 32 unsigned bits; the cast turns the upper half of that range into negative
    // keys.
    for (auto& k : keys)
        k = static_cast<int32_t>(random());
    return keys;
}

// Object addresses as the collector sees them: one allocation apart.
std::vector<int64_t*> PtrKeys(std::vector<int64_t>& storage, size_t offset, size_t n)
{
    // Keys lie 8 elements, or 64 bytes, apart and are distinct. The storage must hold more than
    // (offset + n - 1) * 8 elements and must not be resized while the keys are in use.
    std::vector<int64_t*> keys(n);
    for (size_t i = 0; i < n; i++)
        keys[i] = &storage[(offset + i) * 8];
    // A new generator with a fixed seed makes the order depend on n alone, and the shuffle keeps
    // lookups from walking the addresses upward.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
    return keys;
}

// The key doubles as its value; for IntMap the int32_t widens to int64_t.
template <typename Map, typename Key>
void Fill(Map& map, const std::vector<Key>& keys)
{
    for (const Key& k : keys)
        map.Insert(k, k);
}

// emplace keeps the first entry when a key repeats, which changes nothing here because both values
// would equal the key.
template <typename Std, typename Key>
void FillStd(Std& map, const std::vector<Key>& keys)
{
    for (const Key& k : keys)
        map.emplace(k, k);
}

} // namespace

static void BM_IntMapFindHit(benchmark::State& state)
{
    auto keys = IntKeys(state.range(0), 1);
    IntMap map(8);
    Fill(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(keys[i]));
        // Wraps by comparison, since a modulo would put a division into the timed loop: with 1000
        // keys, 999 is followed by 0.
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
static void BM_IntStdFindHit(benchmark::State& state)
{
    auto keys = IntKeys(state.range(0), 1);
    std::unordered_map<int32_t, int64_t> map;
    FillStd(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
static void BM_IntMapFindMiss(benchmark::State& state)
{
    auto keys = IntKeys(state.range(0), 1);
    // Another seed gives a different stream over the same 32-bit range, so the looked-up keys are
    // spread like the stored ones.
    auto misses = IntKeys(state.range(0), 2);
    IntMap map(8);
    Fill(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(misses[i]));
        i = i + 1 == misses.size() ? 0 : i + 1;
    }
}
static void BM_IntStdFindMiss(benchmark::State& state)
{
    auto keys = IntKeys(state.range(0), 1);
    auto misses = IntKeys(state.range(0), 2);
    std::unordered_map<int32_t, int64_t> map;
    FillStd(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(misses[i]));
        i = i + 1 == misses.size() ? 0 : i + 1;
    }
}
static void BM_IntMapInsert(benchmark::State& state)
{
    auto keys = IntKeys(state.range(0), 1);
    for (auto _ : state) {
        // The map lives inside the loop, so its construction, any growth during Fill and its
        // destruction are timed along with the inserts.
        IntMap map(8);
        Fill(map, keys);
        benchmark::DoNotOptimize(map.m_count);
    }
    // Reports insertions per second: 50 iterations at 1000 keys count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
static void BM_IntStdInsert(benchmark::State& state)
{
    auto keys = IntKeys(state.range(0), 1);
    for (auto _ : state) {
        std::unordered_map<int32_t, int64_t> map;
        FillStd(map, keys);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IntMapFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntStdFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntMapFindMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntStdFindMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntMapInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntStdInsert)->Arg(1000)->Arg(100000);

static void BM_PtrMapFindHit(benchmark::State& state)
{
    // The storage only lends its addresses, and nothing reads an element through a key. The hit
    // benchmarks use the lower half of it, the same size as the miss benchmarks allocate.
    std::vector<int64_t> storage(state.range(0) * 16 + 16);
    auto keys = PtrKeys(storage, 0, state.range(0));
    PtrMap map(8);
    Fill(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(keys[i]));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
static void BM_PtrStdFindHit(benchmark::State& state)
{
    std::vector<int64_t> storage(state.range(0) * 16 + 16);
    auto keys = PtrKeys(storage, 0, state.range(0));
    std::unordered_map<int64_t*, int64_t*> map;
    FillStd(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
}
static void BM_PtrMapFindMiss(benchmark::State& state)
{
    std::vector<int64_t> storage(state.range(0) * 16 + 16);
    auto keys = PtrKeys(storage, 0, state.range(0));
    // With n = 1000 the keys occupy elements 0 to 7992 and the misses 8000 to 15992, so no miss is
    // in the map. Both are shuffled alike, so misses[i] lies 8000 elements above keys[i].
    auto misses = PtrKeys(storage, state.range(0), state.range(0));
    PtrMap map(8);
    Fill(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(misses[i]));
        i = i + 1 == misses.size() ? 0 : i + 1;
    }
}
static void BM_PtrStdFindMiss(benchmark::State& state)
{
    std::vector<int64_t> storage(state.range(0) * 16 + 16);
    auto keys = PtrKeys(storage, 0, state.range(0));
    auto misses = PtrKeys(storage, state.range(0), state.range(0));
    std::unordered_map<int64_t*, int64_t*> map;
    FillStd(map, keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(misses[i]));
        i = i + 1 == misses.size() ? 0 : i + 1;
    }
}
static void BM_PtrMapInsert(benchmark::State& state)
{
    // One run of keys is enough without misses: with n = 1000 the last key is element 7992 of
    // 8008.
    std::vector<int64_t> storage(state.range(0) * 8 + 8);
    auto keys = PtrKeys(storage, 0, state.range(0));
    for (auto _ : state) {
        PtrMap map(8);
        Fill(map, keys);
        benchmark::DoNotOptimize(map.m_count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
static void BM_PtrStdInsert(benchmark::State& state)
{
    std::vector<int64_t> storage(state.range(0) * 8 + 8);
    auto keys = PtrKeys(storage, 0, state.range(0));
    for (auto _ : state) {
        std::unordered_map<int64_t*, int64_t*> map;
        FillStd(map, keys);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PtrMapFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrStdFindHit)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrMapFindMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrStdFindMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrMapInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PtrStdInsert)->Arg(1000)->Arg(100000);
