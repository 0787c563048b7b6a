// draw_text_ext of a 2,000-character page wrapped into 25 lines, through the builtin, against writing the
// same glyph quads, precomputed, through Graphics_AllocVerts. Both leave the batch unsent (CPU only). The
// allocations of one call are counted at the system allocator, which every memory-manager request reaches
// while the size-class pools are off (as here).
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/rvalue.h"
#include "core/run_state.h"
#include "draw/draw_text_builtins.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "ratio_reporter.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"

// Compares laying out and drawing a page of text with copying the quads that one such call
// produced. main registers the builtins, builds the five arguments, calls the builtin once on an
// empty batch and keeps its vertices and texture; both benchmarks then work from that state.
// Meanwhile malloc, calloc and realloc are replaced for the whole program by versions that add to
// a counter and pass the request to the C library through these entry points, which avoids calling
// themselves.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);

namespace {

// Initialised at compile time, so it is ready for allocations made before the program's own
// constructors run.
std::atomic<int64_t> s_Allocations{0};

constexpr int32_t PAGE_WIDTH = 640;

std::string Page()
{
    static const char* const words[] = {"the", "ship", "turns", "toward", "a", "distant", "signal", "while", "her",
        "companion", "reads", "another", "chapter", "aloud", "and", "laughs"};
    std::string text;
    // The i / 3 term shifts the order so that the word sequence repeats after 48 words instead of
    // 16. The first picks are 0, 7, 14 and 6: "the while and signal".
    for (size_t i = 0; text.size() < 2000; i++) {
        text += words[(i * 7 + i / 3) % 16];
        text += ' ';
    }
    // The loop stops at or past 2,000 characters, and this cuts the text to exactly that, possibly
    // inside a word.
    text.resize(2000);
    return text;
}

RValue s_Args[5];
RValue* s_ArgPointers[5];
int32_t s_Builtin = -1;
std::vector<BatchVertex> s_Quads;
GLTexture* s_Texture = nullptr;

void Bench_CallDrawTextExt()
{
    RValue result;
    result.kind = VALUE_UNSET;
    CallBuiltinByIndex(nullptr, nullptr, result, 5, s_Builtin, s_ArgPointers);
}

void BM_DrawTextExtPage(benchmark::State& state)
{
    int64_t calls = 0;
    const int64_t before = s_Allocations.load();
    for (auto _ : state) {
        Bench_CallDrawTextExt();
        calls++;
        state.PauseTiming();
        // Drops the vertices without sending them, so every call starts on an empty batch and no
        // drawing enters the measurement.
        Graphics_ResetBatch();
        state.ResumeTiming();
    }
    state.counters["allocations_per_call"] = calls > 0 ? double(s_Allocations.load() - before) / double(calls) : 0;
    // A glyph quad is two triangles, hence six vertices.
    state.counters["glyph_quads"] = double(s_Quads.size() / 6);
}
BENCHMARK(BM_DrawTextExtPage)->Unit(benchmark::kMicrosecond);

void BM_PrecomputedQuads(benchmark::State& state)
{
    for (auto _ : state) {
        for (size_t i = 0; i < s_Quads.size(); i += 6) {
            // Asks for room once per glyph, six vertices at a time, rather than once for the page.
            void* v = Graphics_AllocVerts(PR_TRIANGLELIST, s_Texture, VERTEX_LAYOUT_TEXTURED, 6);
            std::memcpy(v, &s_Quads[i], 6 * sizeof(BatchVertex));
        }
        state.PauseTiming();
        Graphics_ResetBatch();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrecomputedQuads)->Unit(benchmark::kMicrosecond);

} // namespace

extern "C" void* malloc(size_t size)
{
    // Relaxed order is enough, since only the total matters and no other data is published through
    // the counter.
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size)
{
    // Each request counts as one, even if the block grows in place.
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "text bench: needs an X server with GLX\n");
        return 1;
    }
    GameData_NewFormat = true;
    DrawBuiltins_RegisterTextAndSprite();
    Code_Function_Find("draw_text_ext", &s_Builtin);
    const std::string page = Page();
    s_Args[0].kind = s_Args[1].kind = s_Args[3].kind = s_Args[4].kind = VALUE_REAL;
    s_Args[0].real = 10;
    s_Args[1].real = 10;
    s_Args[3].real = 16;
    s_Args[4].real = PAGE_WIDTH;
    // The arguments are x, y, the string, the line separation of 16 and the wrap width; the string
    // goes in slot 2, between the numbers set above.
    RValue_InitString(&s_Args[2], page.c_str());
    for (int i = 0; i < 5; i++)
        s_ArgPointers[i] = &s_Args[i];
    // The quads one call writes, kept for the baseline.
    Graphics_ResetBatch();
    Bench_CallDrawTextExt();
    const BatchVertex* written = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    // The batch was emptied just before the call, so everything from its start up to count belongs
    // to this page. The copy and the texture are taken before the next reset.
    s_Quads.assign(written, written + g_Batch.count);
    s_Texture = g_Batch.texture;
    Graphics_ResetBatch();
    std::fprintf(stderr, "text bench: %zu glyph quads per page\n", s_Quads.size() / 6);
    const RatioTarget targets[] = {
        {"BM_DrawTextExtPage", "BM_PrecomputedQuads", 3.0},
    };
    const int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
