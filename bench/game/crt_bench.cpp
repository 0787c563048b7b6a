// The screen effect's share of a frame: one scr_CRT_appy_to_surface of the 1024 × 768 application surface
// on the built game's controller, against the three draw calls it wraps issued alone through the builtin
// table (shader_set of shader 0, draw_surface_stretched over the same size, shader_reset). Both sides end
// with glFinish, so the software rasteriser's drawing of the picture is inside both; the difference is
// what the script's clamps, variable reads and twelve uniform writes cost. The system allocator's
// requests on the main thread during the calls are counted per call after the first.
#include <benchmark/benchmark.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "ratio_reporter.h"

#include "core/rvalue.h"
#include "draw/draw_setup.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "script/link_record.h"
#include "instance/variable_access.h"
#include "play_room_scene.h"
#include "support/game_harness.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);

namespace {

constexpr int32_t OBJECT_CRT = 64, ROOM_DEMO = 6;

std::atomic<int64_t> s_Allocations{0};
std::atomic<bool> s_Counting{false};
pthread_t s_MainThread;

void CountAllocation()
{
    if (s_Counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), s_MainThread))
        s_Allocations.fetch_add(1, std::memory_order_relaxed);
}

RValue Builtin(const char* name)
{
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    Variable_GetFromObject(nullptr, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value, false, false);
    return value;
}

struct Game {
    GameHarness harness;
    CInstance* controller = nullptr;
    CompiledFunction apply = nullptr;
    RValue surface{}, camera{};
    RValue* scriptArgs[2] = {&surface, &camera};
    // The three calls of the baseline: rows and arguments.
    int32_t shaderSet = -1, drawStretched = -1, shaderReset = -1;
    RValue shader = PlayRoom_Number(0), origin = PlayRoom_Number(0), width = PlayRoom_Number(0), height = PlayRoom_Number(0);
    RValue* setArgs[1] = {&shader};
    RValue* drawArgs[5] = {&surface, &origin, &origin, &width, &height};

    Game()
    {
        harness.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        harness.UseWindow();
        if (!harness.Start())
            std::abort();
        PlayRoom_Call("room_goto", {PlayRoom_Number(ROOM_DEMO)});
        harness.Step(2);
        controller = GameHarness::FirstInstanceOf(OBJECT_CRT);
        const CompiledCodeLinkRecord* record = harness.Record();
        for (int32_t i = 0; i < record->gameFunctionCount; i++)
            if (std::strcmp(record->gameFunctions[i].name, "qsl_Script_scr_CRT_appy_to_surface") == 0)
                apply = record->gameFunctions[i].function;
        if (!controller || !apply)
            std::abort();
        surface = Builtin("application_surface");
        camera.kind = VALUE_UNDEFINED;
        Variable_GetFromObject(nullptr, Variable_BuiltIn_Find("view_camera"), 0, &camera, false, false);
        Code_Function_Find("shader_set", &shaderSet);
        Code_Function_Find("draw_surface_stretched", &drawStretched);
        Code_Function_Find("shader_reset", &shaderReset);
        width = PlayRoom_Number(harness.InstanceReal(controller, "surface_width"));
        height = PlayRoom_Number(harness.InstanceReal(controller, "surface_height"));
        if (width.real != 1024 || height.real != 768)
            std::abort(); // the demo room's picture is the full 1024 × 768
        Graphics_BeginScene();
    }

    void Apply()
    {
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        apply(controller, controller, result, 2, scriptArgs);
        RValue_Release(&result);
    }

    void DrawAlone()
    {
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        CallBuiltinByIndex(controller, controller, result, 1, shaderSet, setArgs);
        CallBuiltinByIndex(controller, controller, result, 5, drawStretched, drawArgs);
        CallBuiltinByIndex(controller, controller, result, 0, shaderReset, nullptr);
        RValue_Release(&result);
    }
};

Game& TheGame()
{
    static Game* game = new Game();
    return *game;
}

// Untimed between iterations: the frame ends and the next begins, so no frame grows without bound.
void NextFrame(benchmark::State& state)
{
    state.PauseTiming();
    Graphics_EndScene(false);
    Graphics_BeginScene();
    state.ResumeTiming();
}

template <void (Game::*Draw)()>
void Measure(benchmark::State& state)
{
    Game& game = TheGame();
    (game.*Draw)(); // the first call may set up what later calls reuse
    glFinish();
    int64_t calls = 0, before = s_Allocations.load();
    for (auto _ : state) {
        s_Counting.store(true);
        (game.*Draw)();
        s_Counting.store(false);
        glFinish();
        calls++;
        NextFrame(state);
    }
    state.counters["allocations_per_call"] = calls > 0 ? double(s_Allocations.load() - before) / double(calls) : 0;
}

void BM_CrtApplyToSurface(benchmark::State& state)
{
    Measure<&Game::Apply>(state);
}
BENCHMARK(BM_CrtApplyToSurface)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ShaderDrawResetAlone(benchmark::State& state)
{
    Measure<&Game::DrawAlone>(state);
}
BENCHMARK(BM_ShaderDrawResetAlone)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

extern "C" void* malloc(size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size)
{
    CountAllocation();
    return __libc_realloc(p, size);
}

int main(int argc, char** argv)
{
    s_MainThread = pthread_self();
    const RatioTarget targets[] = {{"BM_CrtApplyToSurface", "BM_ShaderDrawResetAlone", 1.2}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
