// Shapes through the builtin call of compiled code against a hand-written submit: 1,000 filled
// rectangles and 1,000 filled circles of precision 24 a frame through draw_rectangle and draw_circle, and
// the same vertices, computed once, copied through Graphics_AllocVerts. CPU submission only: the glFinish
// after each frame is outside the timing.
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/rvalue.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "draw/draw_shapes.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "ratio_reporter.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"

// Each shape is drawn in two ways: by calling its builtin by index with ready arguments, or by
// copying back the bytes that the same call once left in the batch. Shapes_Prepare makes both
// halves, storing arguments and recorded vertices together in a ShapeCall. main must therefore
// look up the builtin indices and set colour, alpha and circle precision before preparing, and
// prepare before Bench_Main. The four benchmarks are thin wrappers that choose a list and one of
// the two shared loops.
constexpr int32_t SHAPES = 1000;

// One shape call: its arguments, and the vertices it leaves in the batch.
struct ShapeCall {
    RValue values[5];
    // These point into values of the same object, so a ShapeCall must not be copied or moved once
    // filled; the pointers would still lead to the old object.
    RValue* args[5];
    int32_t argc;
    int32_t kind;
    GLTexture* texture;
    VertexFormatId layout;
    std::vector<uint8_t> vertices;
    int32_t count;
};

static std::vector<ShapeCall> s_Rectangles, s_Circles;
static int32_t s_RectangleIndex = -1, s_CircleIndex = -1;

// Gives whole columns from 16 to 615; shape 100 lands at 16 + 700 % 600 = 116. Since 7 and 600
// share no factor, a column repeats only after 600 shapes.
static float Bench_X(int32_t i)
{
    return float(16 + (i * 7) % 600);
}

// Gives rows from 16 to 455; shape 100 lands at 16 + 1300 % 440 = 436.
static float Bench_Y(int32_t i)
{
    return float(16 + (i * 13) % 440);
}

static void Shape_Call(ShapeCall& call, int32_t index)
{
    RValue result;
    result.kind = VALUE_UNDEFINED;
    CallBuiltinByIndex(nullptr, nullptr, result, call.argc, index, call.args);
}

// Builds the calls and records what each leaves in an empty batch.
static void Shapes_Prepare(std::vector<ShapeCall>& calls, int32_t index, bool circle)
{
    // The list gets its full size before any argument pointer is taken, because growing it later
    // would move the elements.
    calls.resize(SHAPES);
    for (int32_t i = 0; i < SHAPES; i++) {
        ShapeCall& c = calls[size_t(i)];
        float x = Bench_X(i), y = Bench_Y(i);
        // Shape 1 is at (23, 29): as a rectangle it runs to (43, 43), as a circle it has radius
        // 12. The last argument used is 0 in both cases, which asks for a filled shape.
        const double values[5] = {x, y, circle ? 12.0 : x + 20.0, circle ? 0.0 : y + 14.0, 0.0};
        c.argc = circle ? 4 : 5;
        for (int32_t a = 0; a < c.argc; a++) {
            c.values[a].real = values[a];
            c.values[a].flags = 0;
            c.values[a].kind = VALUE_REAL;
            c.args[a] = &c.values[a];
        }
        // Sends the previous shape, so that what the batch holds after the call belongs to this
        // shape alone.
        Graphics_Flush();
        Shape_Call(c, index);
        c.kind = g_Batch.kind;
        c.texture = g_Batch.texture;
        c.layout = g_Batch.layout;
        c.count = g_Batch.count;
        // The bytes are copied out because the next flush lets the batch memory be written again.
        // The length is vertices times stride, whatever the layout.
        c.vertices.assign(g_Batch.memory, g_Batch.memory + int64_t(g_Batch.count) * g_Batch.stride);
    }
    Graphics_Flush();
}

static void Shapes_ThroughBuiltins(benchmark::State& state, std::vector<ShapeCall>& calls, int32_t index)
{
    for (auto _ : state) {
        for (ShapeCall& c : calls)
            Shape_Call(c, index);
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}

// Makes one allocation per shape, with the recorded kind, texture and layout, rather than one
// block for the frame, so the batch is asked for room as many times as there are shapes.
static void Shapes_Precomputed(benchmark::State& state, const std::vector<ShapeCall>& calls)
{
    for (auto _ : state) {
        for (const ShapeCall& c : calls)
            std::memcpy(Graphics_AllocVerts(c.kind, c.texture, c.layout, c.count), c.vertices.data(), c.vertices.size());
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}

static void BM_RectangleBuiltin(benchmark::State& state)
{
    Shapes_ThroughBuiltins(state, s_Rectangles, s_RectangleIndex);
}
BENCHMARK(BM_RectangleBuiltin)->Unit(benchmark::kMicrosecond);

static void BM_RectangleVertices(benchmark::State& state)
{
    Shapes_Precomputed(state, s_Rectangles);
}
BENCHMARK(BM_RectangleVertices)->Unit(benchmark::kMicrosecond);

static void BM_CircleBuiltin(benchmark::State& state)
{
    Shapes_ThroughBuiltins(state, s_Circles, s_CircleIndex);
}
BENCHMARK(BM_CircleBuiltin)->Unit(benchmark::kMicrosecond);

static void BM_CircleVertices(benchmark::State& state)
{
    Shapes_Precomputed(state, s_Circles);
}
BENCHMARK(BM_CircleVertices)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "shapes bench: needs an X server with GLX\n");
        return 1;
    }
    Graphics_RegisterFunctions();
    // Find fills in the index that the prepare step and the benchmarks call by, so a missing name
    // stops the program here.
    if (!Code_Function_Find("draw_rectangle", &s_RectangleIndex) || !Code_Function_Find("draw_circle", &s_CircleIndex)) {
        std::fprintf(stderr, "shapes bench: the shape builtins are not registered\n");
        return 1;
    }
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(1.0f);
    // The recorded circles have the precision in force when they are prepared, so it is set before
    // that and left alone afterwards.
    Draw_SetCirclePrecision(24);
    Shapes_Prepare(s_Rectangles, s_RectangleIndex, false);
    Shapes_Prepare(s_Circles, s_CircleIndex, true);

    const RatioTarget targets[] = {
        {"BM_RectangleBuiltin", "BM_RectangleVertices", 2.0},
        {"BM_CircleBuiltin", "BM_CircleVertices", 2.0},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    Code_Function_Free();
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
