// ds_map_find_value called as compiled code calls it, against CDS_Map::Find and a copy of the value.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cstdio>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/data_setup.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "script/builtin_call.h"

namespace {

constexpr int kKeys = 1000;

// One map of 1000 text keys, each holding a real, and the keys as values.
struct Fixture {
    int32_t map;
    std::vector<RValue> keys;
    // The builtin's index, -1 until the lookup by name in the constructor fills it in.
    int32_t findValue = -1;
    Fixture()
    {
        // The order matters: the allocator is set up before any map or string is made, and the
        // functions are registered before one is looked up by name.
        MemoryManager::Init();
        DS_RegisterFunctions();
        Code_Function_Find("ds_map_find_value", &findValue);
        map = DsMap_Create();
        char text[16];
        for (int i = 0; i < kKeys; ++i) {
            std::snprintf(text, sizeof text, "key%d", i);
            RValue key{};
            RValue_InitString(&key, text);
            RValue value{};
            value.real = i;
            DsMap_Get(map)->Add(&key, &value);
            keys.push_back(key);
        }
    }
};

// Built on first use and then shared, so both benchmarks search the same map with the same keys.
const Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

} // namespace

static void BM_FindValueBuiltin(benchmark::State& state)
{
    const Fixture& f = Shared();
    RValue mapArg{};
    mapArg.real = f.map;
    RValue key{};
    // The array points at the locals, so assigning to key inside the loop changes the argument
    // without rebuilding the array.
    RValue* args[2] = {&mapArg, &key};
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    int i = 0;
    for (auto _ : state) {
        key = f.keys[i];
        // 1000 is not a power of two, so the index wraps by comparison: after 999 comes 0.
        i = i + 1 == kKeys ? 0 : i + 1;
        CallBuiltinByIndex(nullptr, nullptr, result, 2, f.findValue, args);
        benchmark::DoNotOptimize(&result);
    }
    // The result still holds the value of the last call.
    RValue_Release(&result);
}
BENCHMARK(BM_FindValueBuiltin);

static void BM_MapFindAndCopy(benchmark::State& state)
{
    const Fixture& f = Shared();
    // The map is resolved from its id once, outside the loop, while the builtin is handed the id
    // on every call.
    CDS_Map* map = DsMap_Get(f.map);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    int i = 0;
    for (auto _ : state) {
        const RValue* key = &f.keys[i];
        i = i + 1 == kKeys ? 0 : i + 1;
        benchmark::DoNotOptimize(map);
        // Find gives null for an absent key; the keys here were all added by the fixture, so the
        // copy is part of the measured work.
        if (DsMapEntry* entry = map->Find(key))
            RValue_Assign(&result, &entry->value);
        benchmark::DoNotOptimize(&result);
    }
    RValue_Release(&result);
}
BENCHMARK(BM_MapFindAndCopy);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_FindValueBuiltin", "BM_MapFindAndCopy", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
