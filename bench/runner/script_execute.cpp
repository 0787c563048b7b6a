// script_execute through the builtin call path against Script_Perform of the same script; prints the ratio.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "runner/resource_registration.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/script.h"

namespace {

// A native script of three numbers: their sum.
[[gnu::noinline]] void Sum(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    double sum = 0;
    for (int i = 0; i < argc; i++)
        sum += args[i]->real;
    // The benchmarks reuse one result for all their calls, so its old content is released before
    // the number is written over it.
    RValue_Release(&result);
    result.real = sum;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// Sets up a script table with one entry, whose function is Sum, and finds the index of
// script_execute by name. The table and the script are given pointers to members of this object,
// so it has to outlive the calls; the static in TheWorld sees to that. The functions must be
// registered before the lookup, or there would be no script_execute to find.
struct World {
    GameFunctionEntry function{"qsl_Script_sum", Sum, nullptr};
    CScript* scripts[1];
    char* names[1] = {const_cast<char*>("qsl_Script_sum")};
    int32_t executeIndex = -1;

    World()
    {
        MemoryManager::Init();
        scripts[0] = new CScript();
        scripts[0]->m_function = &function;
        g_Scripts = ScriptTable{scripts, names, 1};
        Resource_RegisterFunctions();
        Code_Function_Find("script_execute", &executeIndex);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

RValue Real(double x)
{
    RValue v;
    v.real = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

}  // namespace

static void BM_ScriptExecute(benchmark::State& state)
{
    World& world = TheWorld();
    // The script to run travels as the first argument, ahead of its three numbers, so argc is 4
    // here but 3 in the direct call. Both ways Sum gets 1, 2 and 3 and returns 6.
    RValue values[4] = {Real(FUNCTION_INDEX_SCRIPT), Real(1), Real(2), Real(3)};
    RValue* pointers[4] = {&values[0], &values[1], &values[2], &values[3]};
    RValue result = Real(0);
    for (auto _ : state) {
        CallBuiltinByIndex(nullptr, nullptr, result, 4, world.executeIndex, pointers);
        benchmark::DoNotOptimize(&result);
    }
}
BENCHMARK(BM_ScriptExecute);

static void BM_ScriptPerform(benchmark::State& state)
{
    // Called for its side effect: script 0 exists only once the world has filled g_Scripts, even
    // when this benchmark is run alone.
    TheWorld();
    RValue values[3] = {Real(1), Real(2), Real(3)};
    ScriptArguments arguments{3, values};
    RValue result = Real(0);
    for (auto _ : state) {
        Script_Perform(0, nullptr, nullptr, 3, result, &arguments);
        benchmark::DoNotOptimize(&result);
    }
}
BENCHMARK(BM_ScriptPerform);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_ScriptExecute", "BM_ScriptPerform", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
