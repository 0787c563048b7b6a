// layer_sprite_x then layer_sprite_get_x through the builtin call path over 1,000 sprite elements in
// turn, against the same two calls to a builtin that only sets its result, in the same run.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <vector>

#include "core/rvalue.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"

namespace {

// Sets up a room with one layer of sprite elements, looks up three builtins by name once, then has
// Run call a setter and a getter by index on one element after another. The baseline passes its
// own index for both roles, so the loop, arguments and call path are the same and the difference
// lies in the builtins' own work.
constexpr int ELEMENT_COUNT = 1000;

void F_OnlyResult(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Released before being overwritten, since the slot may still hold a counted value from an
    // earlier call.
    RValue_Release(&result);
    result.real = -1.0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// Functions are registered before they are looked up, and ids are stored in creation order for Run
// to walk.
struct World {
    CRoom room;
    std::vector<int32_t> ids;
    int32_t set = -1, get = -1, baseline = -1;
    World()
    {
        CLayerManager::InitPools();
        Layer_RegisterFunctions();
        Code_Function_Add("only_result", F_OnlyResult, 2, false);
        Code_Function_Find("layer_sprite_x", &set);
        Code_Function_Find("layer_sprite_get_x", &get);
        Code_Function_Find("only_result", &baseline);
        g_RunRoom = &room;
        CLayer* layer = CLayerManager::AddLayer(&room, 0, "sprites");
        for (int i = 0; i < ELEMENT_COUNT; i++)
            ids.push_back(CLayerManager::AddElement(&room, layer, CLayerManager::NewSpriteElement(), true));
    }
};

// Built on first use and then shared, so both benchmarks see the same elements and indices.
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

void Run(benchmark::State& state, int32_t set, int32_t get)
{
    World& w = TheWorld();
    RValue result = Real(0);
    RValue id = Real(0), x = Real(12.5);
    RValue* setArgs[] = {&id, &x};
    RValue* getArgs[] = {&id};
    size_t i = 0;
    for (auto _ : state) {
        // Both argument arrays point at id, so this one write retargets the setter and the getter.
        id.real = w.ids[i];
        CallBuiltinByIndex(nullptr, nullptr, result, 2, set, setArgs);
        CallBuiltinByIndex(nullptr, nullptr, result, 1, get, getArgs);
        benchmark::DoNotOptimize(result.real);
        // Wraps with a comparison instead of a division: after element 999 comes 0.
        i = i + 1 == w.ids.size() ? 0 : i + 1;
    }
}

void BM_LayerSpriteX(benchmark::State& state)
{
    Run(state, TheWorld().set, TheWorld().get);
}

void BM_OnlyResult(benchmark::State& state)
{
    Run(state, TheWorld().baseline, TheWorld().baseline);
}

} // namespace

BENCHMARK(BM_LayerSpriteX);
BENCHMARK(BM_OnlyResult);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_LayerSpriteX", "BM_OnlyResult", 2.0}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
