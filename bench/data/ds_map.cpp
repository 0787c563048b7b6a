// CDS_Map against std::unordered_map: adding 1e5 keys, replacing the values of present keys, finding present and
// absent keys, for numbers and short texts.
#include "data/ds_map.h"

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memory_manager.h"

namespace {

// Keys stored per map, and also the number of operations in one iteration.
constexpr size_t kKeys = 100000;

// Twice kKeys distinct keys from one pool: the first half is stored, the second half is absent.
struct NumberKeys {
    // native and values hold the same key at the same index, once for the standard map and once
    // for CDS_Map, so both containers get equal keys in equal order.
    std::vector<double> native;
    std::vector<RValue> values;
    NumberKeys()
    {
        // A fixed seed gives the same keys on every run, so results stay comparable.
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> draw(-1e6, 1e6);
        for (size_t i = 0; i < 2 * kKeys; ++i) {
            native.push_back(draw(random));
            RValue v{};
            v.real = native.back();
            v.kind = VALUE_REAL;
            values.push_back(v);
        }
    }
};

struct TextKeys {
    std::vector<std::string> native;
    std::vector<RValue> values;
    TextKeys()
    {
        std::mt19937 random(9);
        char text[16];
        for (size_t i = 0; i < 2 * kKeys; ++i) {
            // The text is always k and eight hex digits, 9 characters plus the terminator, which
            // fits the 16 bytes. The cast is needed because the generator's result type may be
            // wider than the unsigned that %x expects.
            std::snprintf(text, sizeof text, "k%08x", static_cast<unsigned>(random()));
            native.push_back(text);
            RValue v{};
            RValue_InitString(&v, text);
            values.push_back(v);
        }
    }
};

// The runtime's pooled allocator is on, as it is in the game.
template <typename Keys>
const Keys& Pool()
{
    // Statics in a function are initialised in order, so the comma expression runs
    // MemoryManager::Init before the keys are built; text keys create string values and must come
    // after it. The template has its own statics for each key type, so this happens once per type.
    static bool pools = (MemoryManager::Init(), true);
    static Keys keys;
    (void)pools;
    return keys;
}

// The map is created and destroyed inside the iteration, so the time covers growth from empty and
// the teardown as well as the adding.
template <typename Keys>
void BM_DsMapAdd(benchmark::State& state)
{
    const Keys& keys = Pool<Keys>();
    RValue value{};
    for (auto _ : state) {
        CDS_Map map;
        for (size_t i = 0; i < kKeys; ++i) {
            value.real = static_cast<double>(i);
            map.Add(&keys.values[i], &value);
        }
        benchmark::DoNotOptimize(map.Size());
    }
    // One iteration adds kKeys entries, so the rate is reported per key and not per map.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}

// Key is the element type of native, double or std::string, so one body serves both pools. No
// space is reserved, which leaves the growth and the destructor in the measured time, as in
// BM_DsMapAdd.
template <typename Keys>
void BM_StdAdd(benchmark::State& state)
{
    const Keys& keys = Pool<Keys>();
    using Key = typename decltype(Keys::native)::value_type;
    for (auto _ : state) {
        std::unordered_map<Key, double> map;
        for (size_t i = 0; i < kKeys; ++i)
            map.emplace(keys.native[i], static_cast<double>(i));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}

// The map is filled once before timing with the first half of the pool, and the present flag picks
// the half to search for.
template <typename Keys, bool present>
void BM_DsMapFind(benchmark::State& state)
{
    const Keys& keys = Pool<Keys>();
    CDS_Map map;
    RValue value{};
    for (size_t i = 0; i < kKeys; ++i)
        map.Add(&keys.values[i], &value);
    // With present false the search runs over indices 100000 to 199999, the half that was never
    // added; with true it runs over 0 to 99999.
    size_t first = present ? 0 : kKeys;
    for (auto _ : state) {
        size_t found = 0;
        // Counting the hits makes every lookup contribute to a result that is kept, so none can be
        // optimised away.
        for (size_t i = first; i < first + kKeys; ++i)
            found += map.Find(&keys.values[i]) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}

template <typename Keys, bool present>
void BM_StdFind(benchmark::State& state)
{
    const Keys& keys = Pool<Keys>();
    using Key = typename decltype(Keys::native)::value_type;
    std::unordered_map<Key, double> map;
    for (size_t i = 0; i < kKeys; ++i)
        map.emplace(keys.native[i], 0.0);
    // The same choice of half as in BM_DsMapFind, so both sides look up the same keys.
    size_t first = present ? 0 : kKeys;
    for (auto _ : state) {
        size_t found = 0;
        for (size_t i = first; i < first + kKeys; ++i)
            found += map.find(keys.native[i]) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}

// A new value under every stored key, as ds_map_replace of a present key does.
template <typename Keys>
void BM_DsMapReplace(benchmark::State& state)
{
    const Keys& keys = Pool<Keys>();
    CDS_Map map;
    RValue value{};
    for (size_t i = 0; i < kKeys; ++i)
        map.Add(&keys.values[i], &value);
    for (auto _ : state) {
        int32_t added = 0;
        for (size_t i = 0; i < kKeys; ++i) {
            value.real = static_cast<double>(i);
            // Counts the calls in which Replace returned 0; the sum also keeps the calls alive.
            added += map.Replace(&keys.values[i], &value) == 0;
        }
        benchmark::DoNotOptimize(added);
    }
    // Checked once after the loop, outside the timing: replacing must leave the number of entries
    // at kKeys, and otherwise the run is reported as an error instead of a time.
    if (map.Size() != static_cast<int32_t>(kKeys))
        state.SkipWithError("a replace of a stored key added an entry");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}

// The subscript operator would insert a missing key, but all keys used here were put in before the
// loop, so it just overwrites a value in place.
template <typename Keys>
void BM_StdAssign(benchmark::State& state)
{
    const Keys& keys = Pool<Keys>();
    using Key = typename decltype(Keys::native)::value_type;
    std::unordered_map<Key, double> map;
    for (size_t i = 0; i < kKeys; ++i)
        map.emplace(keys.native[i], 0.0);
    for (auto _ : state) {
        for (size_t i = 0; i < kKeys; ++i)
            map[keys.native[i]] = static_cast<double>(i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}

// Milliseconds suit these runs, as one iteration covers 100000 keys. The template arguments become
// part of the registered name.
BENCHMARK_TEMPLATE(BM_DsMapAdd, NumberKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdAdd, NumberKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DsMapAdd, TextKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdAdd, TextKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DsMapReplace, NumberKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdAssign, NumberKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DsMapReplace, TextKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdAssign, TextKeys)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DsMapFind, NumberKeys, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdFind, NumberKeys, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DsMapFind, NumberKeys, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdFind, NumberKeys, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DsMapFind, TextKeys, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdFind, TextKeys, true)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DsMapFind, TextKeys, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_StdFind, TextKeys, false)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names include the template arguments exactly as they are registered, with the space
    // after the comma, as in BM_DsMapFind<TextKeys, true>. Replacing is paired with the subscript
    // assignment, its nearest standard counterpart.
    const RatioTarget targets[] = {
        {"BM_DsMapAdd<NumberKeys>", "BM_StdAdd<NumberKeys>", 4.0},
        {"BM_DsMapAdd<TextKeys>", "BM_StdAdd<TextKeys>", 4.0},
        {"BM_DsMapReplace<NumberKeys>", "BM_StdAssign<NumberKeys>", 3.0},
        {"BM_DsMapReplace<TextKeys>", "BM_StdAssign<TextKeys>", 3.0},
        {"BM_DsMapFind<NumberKeys, true>", "BM_StdFind<NumberKeys, true>", 3.0},
        {"BM_DsMapFind<NumberKeys, false>", "BM_StdFind<NumberKeys, false>", 3.0},
        {"BM_DsMapFind<TextKeys, true>", "BM_StdFind<TextKeys, true>", 3.0},
        {"BM_DsMapFind<TextKeys, false>", "BM_StdFind<TextKeys, false>", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
