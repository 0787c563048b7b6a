// The primitive batch against a hand-written submit: 100,000 textured 24-byte quads a frame on one
// page, CPU submission only (the glFinish after each frame is outside the timing).
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "gpu/gl_api.h"
#include "gpu/default_shaders.h"
#include "gpu/graphics.h"
#include "gpu/shader_manager.h"
#include "platform/window.h"
#include "ratio_reporter.h"

// Submits the same quads in two ways and times the CPU side of each. Bench_Quad writes the six
// vertices of a quad either into space reserved from the batch or into a plain array, so both
// sides pay the same cost for producing vertices. main has to create the window and start the
// graphics before Bench_Main runs, since both benchmarks issue GL calls, and it shuts them down in
// the opposite order.
constexpr int32_t QUADS = 100000;

static void Bench_Quad(BatchVertex* v, int32_t i)
{
    // Quads step one unit at a time over a 320 by 240 grid and start over after 76,800: quad 321
    // is at (1, 1).
    float x = float(i % 320), y = float((i / 320) % 240);
    v[0] = BatchVertex{0.0f, 0.0f, 0xFFFFFFFFu, x, y, 0.0f};
    v[1] = BatchVertex{1.0f, 0.0f, 0xFFFFFFFFu, x + 2.0f, y, 0.0f};
    v[2] = BatchVertex{1.0f, 1.0f, 0xFFFFFFFFu, x + 2.0f, y + 2.0f, 0.0f};
    // Two triangles, 0-1-2 and 2-4-0 by corner, share the diagonal, so two corners are written
    // twice.
    v[3] = v[2];
    v[4] = BatchVertex{0.0f, 1.0f, 0xFFFFFFFFu, x, y + 2.0f, 0.0f};
    v[5] = v[0];
}

static void BM_BatchQuads(benchmark::State& state)
{
    int64_t draws = 0, frames = 0;
    for (auto _ : state) {
        // The call counter runs on across frames, so the difference gives this frame's draws
        // alone.
        int64_t before = g_BatchCalls.drawCalls;
        for (int32_t i = 0; i < QUADS; i++)
            Bench_Quad(static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_TEXTURED, 6)), i);
        Graphics_Flush();
        draws += g_BatchCalls.drawCalls - before;
        frames++;
        // Waiting for the GPU here keeps one frame's unfinished work from slowing the timed part
        // of the next.
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["draws_per_frame"] = frames > 0 ? double(draws) / double(frames) : 0.0;
}
BENCHMARK(BM_BatchQuads)->Unit(benchmark::kMillisecond);

// One client-side array of the same 600,000 vertices, the same program's three attribute pointers,
// one glDrawArrays.
static void BM_HandSubmit(benchmark::State& state)
{
    // Static, so its 14.4 MB are allocated once and not on each call of the function.
    static std::vector<BatchVertex> vertices(size_t(QUADS) * 6);
    ShaderProgram* p = ShaderManager_Get(g_DefaultShaders.textured[0]);
    if (p == nullptr) {
        state.SkipWithError("no default program");
        return;
    }
    for (auto _ : state) {
        for (int32_t i = 0; i < QUADS; i++)
            Bench_Quad(&vertices[size_t(i) * 6], i);
        ShaderManager_UseProgram(uint32_t(p->program));
        // These are addresses in client memory, which GL accepts only while no buffer is bound to
        // GL_ARRAY_BUFFER; with one bound they would be taken as offsets into it. The draw call
        // has read the array by the time it returns, so the next frame may overwrite it.
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
        glEnableVertexAttribArray(GLuint(p->attrPosition));
        glEnableVertexAttribArray(GLuint(p->attrColour));
        glEnableVertexAttribArray(GLuint(p->attrTexcoord));
        // Offsets follow BatchVertex: texture coordinates at 0, colour at 8, position at 12, 24
        // bytes in all. GL_TRUE scales the colour bytes to the range 0 to 1.
        glVertexAttribPointer(GLuint(p->attrPosition), 3, GL_FLOAT, GL_FALSE, 24, base + 12);
        glVertexAttribPointer(GLuint(p->attrColour), 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, base + 8);
        glVertexAttribPointer(GLuint(p->attrTexcoord), 2, GL_FLOAT, GL_FALSE, 24, base);
        glDrawArrays(GL_TRIANGLES, 0, QUADS * 6);
        glDisableVertexAttribArray(GLuint(p->attrPosition));
        glDisableVertexAttribArray(GLuint(p->attrColour));
        glDisableVertexAttribArray(GLuint(p->attrTexcoord));
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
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
    // The status is kept so that the graphics and the window can be closed before returning it.
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
