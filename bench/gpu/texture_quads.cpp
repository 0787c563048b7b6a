// Texture-page entries against the hand-written submit of the same quads: 100,000 TPE_Draw a frame of
// 2 × 2 entries on one page, and as many TPE_DrawExt turned by an angle. CPU submission only: the glFinish
// after each frame is outside the timing.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "hand_submit.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "ratio_reporter.h"

static TexturePageEntry s_Entry;

static float Bench_X(int32_t i)
{
    return float(i % 320);
}

static float Bench_Y(int32_t i)
{
    return float((i / 320) % 240);
}

static void BM_EntryDraw(benchmark::State& state)
{
    for (auto _ : state) {
        for (int32_t i = 0; i < BENCH_QUADS; i++)
            TPE_Draw(&s_Entry, Bench_X(i), Bench_Y(i));
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EntryDraw)->Unit(benchmark::kMillisecond);

static void BM_EntryDrawTurned(benchmark::State& state)
{
    for (auto _ : state) {
        for (int32_t i = 0; i < BENCH_QUADS; i++)
            TPE_DrawExt(&s_Entry, 0xFFFFFF, 1, 1, Bench_X(i), Bench_Y(i), 1, 1, 0.5f, 1);
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EntryDrawTurned)->Unit(benchmark::kMillisecond);

// The plain entries' quads, written by hand into one array and drawn at once.
static void BM_HandSubmit(benchmark::State& state)
{
    Bench_HandSubmit(state);
}
BENCHMARK(BM_HandSubmit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "texture_quads bench: needs an X server with GLX\n");
        return 1;
    }
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int32_t page = Texture_CreateFromData(2, 2, reinterpret_cast<const uint8_t*>(white), sizeof white);
    s_Entry = TexturePageEntry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(page)};
    Draw_SetAlpha(1.0f);
    const RatioTarget targets[] = {
        {"BM_EntryDraw", "BM_HandSubmit", 2.0},
        {"BM_EntryDrawTurned", "BM_HandSubmit", 2.5},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    Texture_Free(page);
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
