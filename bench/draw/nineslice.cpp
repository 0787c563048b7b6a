// Nine-slice drawing at a fixed size through the cached geometry (repeated edges and centre), against
// copying the same cached position and coordinate arrays through Graphics_AllocVerts by hand.
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "draw/sprite_record.h"
#include "gpu/batch.h"
#include "draw/nine_slice.h"
#include "sprite/sprite.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "ratio_reporter.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"

// Both benchmarks put the same triangles on screen from one CNineSliceData: one through its Draw,
// the other by walking its arrays and filling batch vertices itself. main makes a white page, a
// one-frame sprite over part of it and the nine-slice, then draws once so that the arrays exist
// before either benchmark starts. The sprite, page index and nine-slice are shared through statics
// and stay unchanged during the runs. Both loops flush inside the timing and wait for the GPU
// outside it.
static CSprite* s_Sprite;
static CNineSliceData* s_Nine;
static int32_t s_Page = -1;
static TexturePageEntry s_Entry;
constexpr float WIDTH = 600, HEIGHT = 400;

static void BM_NineSliceCached(benchmark::State& state)
{
    for (auto _ : state) {
        s_Nine->Draw(0xFFFFFF, 0, s_Sprite, 20, 30, WIDTH, HEIGHT, 0, 1);
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NineSliceCached)->Unit(benchmark::kMicrosecond);

static void BM_NineSliceCopy(benchmark::State& state)
{
    GLTexture* texture = Texture_GetGLTexture(s_Page);
    const CNineSliceData& n = *s_Nine;
    for (auto _ : state) {
        // Rounded down to whole triangles so that none is split between two allocations: a limit
        // of 1,000 vertices gives chunks of 999, and 2,400 vertices go out as 999, 999 and 402.
        const int32_t chunk = Graphics_GetMaxVerts() / 3 * 3;
        for (int32_t done = 0; done < n.vertexCount; done += chunk) {
            const int32_t count = n.vertexCount - done < chunk ? n.vertexCount - done : chunk;
            auto* out = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, count));
            const float z = Graphics_GetDepth();
            // The index runs over the whole cached array, not the chunk; x is at 2 * i and y at 2
            // * i + 1. The 20 and 30 added are the position the other benchmark passes to Draw.
            for (int32_t i = done; i < done + count; i++)
                *out++ = BatchVertex{n.uvs[2 * i], n.uvs[2 * i + 1], 0xFFFFFFFFu, 20 + n.positions[2 * i],
                    30 + n.positions[2 * i + 1], z};
        }
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NineSliceCopy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "nineslice bench: needs an X server with GLX\n");
        return 1;
    }
    Variable_BuiltIn_Init();
    Code_Variable_Init(0, 0, 0);
    std::vector<uint32_t> texels(64 * 64, 0xFFFFFFFFu);
    s_Page = Texture_CreateFromData(64, 64, reinterpret_cast<const uint8_t*>(texels.data()), 64 * 64 * 4);
    // The entry refers to its page by index, so the page has to be created first.
    s_Entry = TexturePageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(s_Page)};
    s_Sprite = new CSprite();
    s_Sprite->m_width = s_Sprite->m_height = 32;
    s_Sprite->m_frameCount = 1;
    s_Sprite->m_entries = static_cast<TexturePageEntry**>(
        MemoryManager::Alloc(sizeof(TexturePageEntry*), __FILE__, __LINE__, true));
    s_Sprite->m_entries[0] = &s_Entry;
    s_Nine = new CNineSliceData();
    // Only a static pointer holds the nine-slice, so it is registered as a collector root until
    // the benchmarks are done.
    GC_AddRoot(s_Nine);
    s_Nine->left = s_Nine->top = s_Nine->right = s_Nine->bottom = 8;
    for (int32_t& mode : s_Nine->tileModes)
        mode = NINESLICE_REPEAT;
    // The copy benchmark reads vertexCount, positions and uvs directly, so this draw has to use
    // the same size and come before Bench_Main, even when only that benchmark is selected.
    s_Nine->Draw(0xFFFFFF, 0, s_Sprite, 20, 30, WIDTH, HEIGHT, 0, 1); // builds the cache
    Graphics_Flush();
    Draw_SetAlpha(1.0f);
    const RatioTarget targets[] = {{"BM_NineSliceCached", "BM_NineSliceCopy", 1.5}};
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    GC_RemoveRoot(s_Nine);
    SpriteDraw_Destroy(s_Sprite);
    Texture_Free(s_Page);
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
