// Variable access by id on one instance with 432 dense slots, against a hash-map find; prints the ratios.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <string>
#include <unordered_map>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/instance_setup.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"

namespace {

// Times reads and writes of one instance's variables by integer id, with a find in a hash map of
// equally many entries as the yardstick. World starts the variable system, registers the names,
// creates the instance and fills the map once. BM_Read and BM_Write take the id as a template
// parameter, so a user variable and a built-in one go through the same two access functions. The
// main function holds each of the four against the map.
constexpr int32_t NO_INDEX = INT32_MIN;
constexpr int32_t SLOT_COUNT = 432;
constexpr int32_t USER_ID = 100200;
constexpr int32_t ID_X = 0;

struct World {
    World()
    {
        MemoryManager::Init();
        Instance_ProvideVariables();
        Variable_BuiltIn_Init();
        Code_Variable_Init(0, SLOT_COUNT, 0);
        for (int32_t i = 0; i < SLOT_COUNT; i++)
            Code_Variable_Register(("v" + std::to_string(i)).c_str(), -1, i);
        instance = new CInstance(1, 2, 100001, -1, false);
        RValue v;
        v.real = 3;
        v.flags = 0;
        v.kind = VALUE_REAL;
        // Gives the user variable a value before any timing, so BM_ReadUserId reads one that has
        // been set even when it runs alone.
        Variable_SetOnObject(instance, USER_ID, NO_INDEX, &v);
        for (int32_t i = 0; i < SLOT_COUNT; i++)
            map[VARIABLE_ID_USER_BASE + i] = i;
    }
    CInstance* instance;
    std::unordered_map<int32_t, double> map;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    auto& map = TheWorld().map;
    int32_t key = USER_ID;
    for (auto _ : state) {
        // Hides the key's value on each pass, so the compiler cannot lift the lookup out of the
        // loop.
        benchmark::DoNotOptimize(key);
        auto it = map.find(key);
        // The iterator is used without a check against end, so USER_ID must be one of the 432 ids
        // that start at VARIABLE_ID_USER_BASE.
        benchmark::DoNotOptimize(it->second);
    }
}
BENCHMARK(BM_UnorderedMapFind);

template <int32_t Id>
void BM_Read(benchmark::State& state)
{
    CInstance* instance = TheWorld().instance;
    RValue out;
    for (auto _ : state) {
        Variable_GetFromObject(instance, Id, NO_INDEX, &out, false, false);
        benchmark::DoNotOptimize(out.real);
    }
}

template <int32_t Id>
void BM_Write(benchmark::State& state)
{
    CInstance* instance = TheWorld().instance;
    RValue v;
    v.real = 0;
    v.flags = 0;
    v.kind = VALUE_REAL;
    for (auto _ : state) {
        // Changes the value on each pass, so every write stores a new number: 1, 2, 3 and so on.
        v.real += 1;
        Variable_SetOnObject(instance, Id, NO_INDEX, &v);
    }
}

// The explicit names replace the template spelling and must match the strings in main's targets.
BENCHMARK(BM_Read<USER_ID>)->Name("BM_ReadUserId");
BENCHMARK(BM_Write<USER_ID>)->Name("BM_WriteUserId");
BENCHMARK(BM_Read<ID_X>)->Name("BM_ReadBuiltinX");
BENCHMARK(BM_Write<ID_X>)->Name("BM_WriteBuiltinX");

} // namespace

// Reads within 1x of std::unordered_map<int32_t, double>::find, writes within 2x.
int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_ReadUserId", "BM_UnorderedMapFind", 1.0},
        {"BM_WriteUserId", "BM_UnorderedMapFind", 2.0},
        {"BM_ReadBuiltinX", "BM_UnorderedMapFind", 1.0},
        {"BM_WriteBuiltinX", "BM_UnorderedMapFind", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
