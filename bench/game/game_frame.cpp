// One whole main-loop pass of the play room at its busiest, as a player runs it: window events, the tick
// (audio tick, step, drawing, the screen effect) and the buffer swap, timing wait off. The game starts
// in-process on the built game data from the play room's save (level 50, every ability at level 20,
// companion rank 9, the phone owned); ten log lines stay shown and a manual shot goes off every other
// step. The main thread's CPU time per pass is set against the frame budget of 16,667 µs (60 steps a
// second); what Mesa's rendering threads spend beside it shows in the process CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

#include "play_room_scene.h"
#include "ratio_reporter.h"

#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "platform/window.h"
#include "runner/window_events.h"

namespace {

constexpr int32_t OBJECT_CONSOLE = 66, KEY_SPACE = 32;
constexpr int WARM_UP_FRAMES = 600, MEASURED_FRAMES = 3000;

struct Game {
    GameHarness harness;

    Game()
    {
        PlayRoom_Start(harness, VANTREL_BUILT_GAME_ASSETS);
        // The passes below begin and end their own scenes.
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
            PlayRoom_Set(harness, console, "logcount", 10);
            PlayRoom_Set(harness, console, "logtimer", 1e9);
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

// Each pass's time is the main thread's CPU time over it (what the budget is set against), not the wall
// time, which would also count the waits on Mesa's threads.
void BM_GameFrame(benchmark::State& state)
{
    Game& game = TheGame();
    game.Queue(int(state.max_iterations));
    BatchCalls batches = g_BatchCalls;
    int64_t requests = PlayRoom_Blocks();
    double process = PlayRoom_CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double frameCpu = 0, collector = 0;
    for (auto _ : state) {
        double start = PlayRoom_CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        Game::Pass();
        double cpu = PlayRoom_CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(cpu);
        frameCpu += cpu;
        collector += PlayRoom_SectionMicros("Garbage Collector") * 1e-6;
    }
    double frames = double(state.iterations());
    state.counters["instances"] = PlayRoom_Call("instance_number", {PlayRoom_Number(-3)});
    PlayRoom_CountBatches(state.counters, batches, frames);
    state.counters["process_cpu_us"] = (PlayRoom_CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) * 1e6 / frames;
    // Blocks the memory manager handed out per pass, on every thread: the shots a pass fires make theirs.
    state.counters["allocations_per_frame"] = double(PlayRoom_Blocks() - requests) / frames;
    // The collector slice's share of the pass: its section's wall time (spent on this thread) over the
    // pass's CPU time.
    state.counters["collector_share"] = frameCpu > 0 ? collector / frameCpu : 0;
}
BENCHMARK(BM_GameFrame)->Iterations(MEASURED_FRAMES)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Under 1 ms of the main thread's CPU: 0.06 of the 16,667 us a step has at 60 steps a second.
    const RatioTarget targets[] = {{"BM_GameFrame", "16667us", 0.06}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
