// One whole main-loop pass of the play room at its busiest, as a player runs it: window events, the tick
// (audio tick, step, drawing, the screen effect) and the buffer swap, timing wait off. The game starts
// in-process on the built game data from a save at level 50 with every ability at level 20, companion
// rank 9 and the phone owned; ten log lines stay shown and a manual shot goes off every other step.
// The main thread's CPU time per pass is set against the frame budget of 16,667 µs (60 steps a second).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ratio_reporter.h"

#include "core/rvalue.h"
#include "core/string_record.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "platform/window.h"
#include "runner/frame_tick.h"
#include "runner/window_events.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/globals.h"
#include "script/variable_access.h"
#include "support/game_harness.h"

namespace {

constexpr int32_t OBJECT_CONSOLE = 66, KEY_SPACE = 32;
constexpr int WARM_UP_FRAMES = 600, MEASURED_FRAMES = 3000;

// The save the game opens room 7 with; autosave off so no pass writes files.
const char kSave[] =
    "[Base Stats]\nPlvl=\"50.000000\"\nAP=\"500.000000\"\nSP=\"500.000000\"\n"
    "[VODI Stats]\nVure Rank=\"9.000000\"\nGrounding=\"10.000000\"\nGrounding_Max=\"20.000000\"\n"
    "Adamant=\"10.000000\"\nAdmant_Max=\"20.000000\"\nTherapeutic=\"10.000000\"\nTherapeutic_Max=\"20.000000\"\n"
    "Optimism=\"10.000000\"\nOptimism_Max=\"20.000000\"\n"
    "[Abilities]\nAutofire=\"20.000000\"\nTurret_L=\"20.000000\"\nTurret_R=\"20.000000\"\n"
    "Support_Strike=\"20.000000\"\nConjured_Sword=\"20.000000\"\nGrenade_Launcher=\"20.000000\"\n"
    "Laser_Beam=\"20.000000\"\nBlackhole_Launcher=\"20.000000\"\n"
    "[Upgrades]\nCellphone=\"1.000000\"\nAuto_Fire_ROF=\"20.000000\"\nImprove_ROF=\"20.000000\"\n"
    "Damage_Booster=\"20.000000\"\n"
    "[Options]\nAuto_Saves=\"0.000000\"\nManual_Key=\"32.000000\"\n";

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double BuiltinReal(const char* name, double argument)
{
    int32_t index = -1;
    if (!Code_Function_Find(name, &index))
        return -1;
    RValue value{};
    value.kind = VALUE_REAL;
    value.real = argument;
    RValue* args[1] = {&value};
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    CallBuiltinByIndex(global, global, result, 1, index, args);
    double x = result.kind == VALUE_REAL ? result.real : -1;
    RValue_Release(&result);
    return x;
}

struct Game {
    GameHarness harness;

    Game()
    {
        // Read at start-up, as the executable reads it.
        setenv("VANTREL_FRAME_WAIT", "0", 1);
        harness.SeedHome({{"qor_save.sav", kSave}});
        harness.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        harness.UseWindow();
        if (!harness.Start() || g_TimingWait)
            std::abort();
        Graphics_EndScene(false);
        KeepLogShown();
        Run(WARM_UP_FRAMES);
    }

    // Ten lines in the message log that do not time out.
    void KeepLogShown()
    {
        for (CInstance* console : GameHarness::InstancesOf(OBJECT_CONSOLE)) {
            for (int32_t row = 0; row < 10; row++) {
                RValue line{};
                RValue_InitString(&line, ("Log line number " + std::to_string(row) + " of the busy room.").c_str());
                Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(console), harness.VariableId("logA"), row, &line);
                RValue_Release(&line);
            }
            for (const auto& [name, x] : {std::pair{"logcount", 10.0}, std::pair{"logtimer", 1e9}}) {
                RValue value{};
                value.kind = VALUE_REAL;
                value.real = x;
                Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(console), harness.VariableId(name),
                                     ARRAY_INDEX_NONE, &value);
            }
        }
    }

    // The next `frames` steps read a manual shot (the space bar) pressed every other step.
    void Queue(int frames)
    {
        std::vector<GamePlaybackFrame> input(size_t(frames) + 2);
        for (size_t i = 0; i < input.size(); i++) {
            input[i].mouseX = 512;
            input[i].mouseY = 300;
            if (i % 2 == 0)
                input[i].keysDown = input[i].keysPressed = {KEY_SPACE};
            else
                input[i].keysReleased = {KEY_SPACE};
        }
        harness.PlayBack(input);
    }

    static void Pass()
    {
        Runner_DrainWindowEvents();
        Run_Tick();
        if (g_Graphics.framePresented)
            Window_SwapBuffers();
    }

    void Run(int frames)
    {
        Queue(frames);
        for (int i = 0; i < frames; i++)
            Pass();
    }
};

Game& TheGame()
{
    static Game* game = new Game();
    return *game;
}

void BM_GameFrame(benchmark::State& state)
{
    Game& game = TheGame();
    game.Queue(int(state.max_iterations));
    int64_t drawCalls = g_BatchCalls.drawCalls;
    double process = ProcessCpuSeconds();
    for (auto _ : state)
        Game::Pass();
    double frames = double(state.iterations());
    state.counters["instances"] = BuiltinReal("instance_number", -3);
    state.counters["draw_calls"] = double(g_BatchCalls.drawCalls - drawCalls) / frames;
    state.counters["process_cpu_us"] = (ProcessCpuSeconds() - process) * 1e6 / frames;
}
BENCHMARK(BM_GameFrame)->Iterations(MEASURED_FRAMES);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_GameFrame", "16667us", 0.12}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
