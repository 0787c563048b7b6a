// The primitive batch against a hand-written submit: 100,000 textured 24-byte quads a frame on one
// page, CPU submission only (the glFinish after each frame is outside the timing).
#include <cstdio>

#include <benchmark/benchmark.h>

#include "gpu/graphics.h"
#include "hand_submit.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "ratio_reporter.h"

constexpr int32_t QUADS = BENCH_QUADS;

static void BM_BatchQuads(benchmark::State& state)
{
    int64_t draws = 0, frames = 0;
    for (auto _ : state) {
        int64_t before = g_BatchCalls.drawCalls;
        for (int32_t i = 0; i < QUADS; i++)
            Bench_Quad(static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_TEXTURED, 6)), i);
        Graphics_Flush();
        draws += g_BatchCalls.drawCalls - before;
        frames++;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["draws_per_frame"] = frames > 0 ? double(draws) / double(frames) : 0.0;
}
BENCHMARK(BM_BatchQuads)->Unit(benchmark::kMillisecond);

// The same 600,000 vertices written into one client-side array and drawn at once.
static void BM_HandSubmit(benchmark::State& state)
{
    Bench_HandSubmit(state);
}
BENCHMARK(BM_HandSubmit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "batch bench: needs an X server with GLX\n");
        return 1;
    }
    const RatioTarget targets[] = {
        {"BM_BatchQuads", "BM_HandSubmit", 1.5},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
