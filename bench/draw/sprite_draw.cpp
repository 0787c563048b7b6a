// Sprite drawing against a hand-written submit: 10,000 visible 32 × 32 sprites a frame from one page
// through SpriteDraw_DrawSimple (the path of draw_sprite), the same quads precomputed and copied through
// Graphics_AllocVerts, and 10,000 sprites outside the visible rectangle; and DrawSimple of 1,000,
// 10,000 and 50,000 sprites, to read how its cost grows. CPU submission only: the glFinish after each
// frame is outside the timing.
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/memory_manager.h"
#include "draw/sprite_draw.h"
#include "draw/sprite_record.h"
#include "gpu/batch.h"
#include "sprite/sprite.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "ratio_reporter.h"

constexpr int32_t SPRITES = 10000;

static CSprite* s_Sprite;
static int32_t s_Page = -1;
static TexturePageEntry s_Entry;

static float Bench_X(int32_t i)
{
    return float(16 + (i * 7) % 600);
}

static float Bench_Y(int32_t i)
{
    return float(16 + (i * 13) % 440);
}

static void BM_SpriteDrawSimple(benchmark::State& state)
{
    int32_t sprites = int32_t(state.range(0));
    for (auto _ : state) {
        for (int32_t i = 0; i < sprites; i++)
            SpriteDraw_DrawSimple(s_Sprite, 0, Bench_X(i), Bench_Y(i));
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["per_sprite"] =
        benchmark::Counter(double(sprites), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpriteDrawSimple)->Arg(1000)->Arg(SPRITES)->Arg(50000)->Unit(benchmark::kMicrosecond);

static void BM_SpriteDrawCulled(benchmark::State& state)
{
    for (auto _ : state) {
        for (int32_t i = 0; i < SPRITES; i++)
            SpriteDraw_DrawSimple(s_Sprite, 0, -1000.0f - Bench_X(i), Bench_Y(i));
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpriteDrawCulled)->Unit(benchmark::kMicrosecond);

// The same quads as DrawSimple writes, computed once, then copied into the batch each frame.
static void BM_PrecomputedQuads(benchmark::State& state)
{
    static std::vector<BatchVertex> quads;
    if (quads.empty()) {
        for (int32_t i = 0; i < SPRITES; i++) {
            SpriteDraw_DrawSimple(s_Sprite, 0, Bench_X(i), Bench_Y(i));
            const BatchVertex* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
            quads.insert(quads.end(), v + g_Batch.count - 6, v + g_Batch.count);
        }
        Graphics_Flush();
    }
    GLTexture* texture = Texture_GetGLTexture(s_Page);
    for (auto _ : state) {
        for (int32_t i = 0; i < SPRITES; i++)
            std::memcpy(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, 6), &quads[size_t(i) * 6],
                6 * sizeof(BatchVertex));
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrecomputedQuads)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "sprite_draw bench: needs an X server with GLX\n");
        return 1;
    }
    std::vector<uint32_t> texels(64 * 64, 0xFFFFFFFFu);
    s_Page = Texture_CreateFromData(64, 64, reinterpret_cast<const uint8_t*>(texels.data()), 64 * 64 * 4);
    s_Entry = TexturePageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(s_Page)};
    s_Sprite = new CSprite();
    s_Sprite->m_width = s_Sprite->m_height = 32;
    s_Sprite->m_xOrigin = s_Sprite->m_yOrigin = 16;
    s_Sprite->m_frameCount = 1;
    s_Sprite->m_entries = static_cast<TexturePageEntry**>(
        MemoryManager::Alloc(sizeof(TexturePageEntry*), __FILE__, __LINE__, true));
    s_Sprite->m_entries[0] = &s_Entry;
    s_Sprite->ComputeCullRadius();
    Draw_SetAlpha(1.0f);
    Graphics_SetVisibleRect(0, 0, 640, 480, 0);
    Graphics_MarkVisibleRectDirty();
    // Triangles are dropped before rasterisation: a software driver that runs out of room for binned
    // triangles rasterises in the middle of a draw call, which would put pixel filling, which grows with
    // the covered area, into what should be the cost of submitting.
    glEnable(GL_RASTERIZER_DISCARD);

    const RatioTarget targets[] = {
        {"BM_SpriteDrawSimple/10000", "BM_PrecomputedQuads", 2.0},
        {"BM_SpriteDrawCulled", "BM_SpriteDrawSimple/10000", 0.2},
        // Fifty times the sprites at most 1.5 times the cost of each: linear growth.
        {"BM_SpriteDrawSimple/50000", "BM_SpriteDrawSimple/1000", 50 * 1.5},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    SpriteDraw_Destroy(s_Sprite);
    Texture_Free(s_Page);
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
