// Vertex buffers against hand-written submits of the same bytes: an unfrozen 100,000-vertex triangle
// list of stride 24 copied through the batch, and the frozen buffer drawn from its GL buffer. CPU
// submission only (the glFinish after each frame is outside the timing).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <benchmark/benchmark.h>

#include "core/rvalue.h"
#include "gpu/default_shaders.h"
#include "gpu/gl_api.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/shader_manager.h"
#include "gpu/vertex_buffer.h"
#include "gpu/vertex_format.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "ratio_reporter.h"
#include "script/builtin_table.h"

// Builds two vertex buffers with identical contents through the script builtins, freezes one, and
// times the submit of each against raw GL calls. main creates the window and GL context, registers
// the builtins, defines the format and fills the buffers before any benchmark runs; the benchmarks
// then only look up the handles kept in the two statics. The order of the format's attributes, the
// order in which Bench_Buffer writes them and the offsets in Bench_Pointers describe one layout
// and must change together.
constexpr int32_t VERTICES = 100000;
constexpr int32_t STRIDE = 24;

static int32_t s_Unfrozen = -1, s_Frozen = -1;

// Looks the builtin up by name and calls its function pointer directly, with no self or other. It
// takes at most four values, the size of `args`. An unknown name gives -1, and since the result
// starts as real 0, a builtin that writes no result gives 0.
static double Bench_Call(const char* name, std::initializer_list<double> values)
{
    int32_t index = -1;
    BuiltinFunction f = nullptr;
    if (!Code_Function_Find(name, &index))
        return -1;
    Function_GetInfo(index, nullptr, &f, nullptr);
    RValue args[4];
    int n = 0;
    for (double v : values) {
        args[n].kind = VALUE_REAL;
        args[n].flags = 0;
        args[n++].real = v;
    }
    RValue result;
    result.kind = VALUE_REAL;
    result.flags = 0;
    result.real = 0;
    f(result, nullptr, nullptr, n, args);
    return result.real;
}

// Position (3 floats), colour, texture coordinate: 24 bytes, small triangles over the window.
static int32_t Bench_Buffer(uint32_t format)
{
    int32_t b = int32_t(Bench_Call("vertex_create_buffer_ext", {double(VERTICES) * STRIDE}));
    Bench_Call("vertex_begin", {double(b), double(format)});
    for (int32_t i = 0; i < VERTICES; i++) {
        // Vertices i, i + 1 and i + 2 of a triangle are its corner, one pixel right and one pixel
        // down. A row holds 320 triangles, hence 960 vertices: i = 963, 964 and 965 give (1, 1),
        // (2, 1) and (1, 2). The last vertex falls in row 104, so the wrap at 240 is not reached.
        float x = float((i / 3) % 320) + float(i % 3 == 1), y = float((i / 960) % 240) + float(i % 3 == 2);
        Bench_Call("vertex_position_3d", {double(b), x, y, 0});
        Bench_Call("vertex_colour", {double(b), double(0xFFFFFF), 1});
        Bench_Call("vertex_texcoord", {double(b), 0, 0});
    }
    Bench_Call("vertex_end", {double(b)});
    return b;
}

static void BM_VertexSubmit(benchmark::State& state)
{
    VertexBuffer* b = VertexBuffer_Get(s_Unfrozen);
    for (auto _ : state) {
        VertexBuffer_Submit(b, PR_TRIANGLELIST, nullptr);
        // The unfrozen vertices go through the batch, so the flush belongs inside the timing: it
        // makes the batch hand them to GL.
        Graphics_Flush();
        state.PauseTiming();
        // Waiting here keeps one frame's unfinished GL work from slowing the submission of the
        // next.
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VertexSubmit)->Unit(benchmark::kMillisecond);

// May return null, which main rules out before the benchmarks run; they use the result unchecked.
static ShaderProgram* Bench_Program()
{
    return ShaderManager_Get(g_DefaultShaders.textured[0]);
}

// `base` is an address in client memory when no array buffer is bound, and a byte offset into the
// buffer when one is. The offsets follow the layout: 3 floats end at 12, 4 colour bytes at 16 and
// 2 floats at 24, the stride. GL_TRUE scales colour bytes to 0..1, so 255 becomes 1.0.
static void Bench_Pointers(const ShaderProgram* p, const uint8_t* base)
{
    glEnableVertexAttribArray(GLuint(p->attrPosition));
    glEnableVertexAttribArray(GLuint(p->attrColour));
    glEnableVertexAttribArray(GLuint(p->attrTexcoord));
    glVertexAttribPointer(GLuint(p->attrPosition), 3, GL_FLOAT, GL_FALSE, STRIDE, base);
    glVertexAttribPointer(GLuint(p->attrColour), 4, GL_UNSIGNED_BYTE, GL_TRUE, STRIDE, base + 12);
    glVertexAttribPointer(GLuint(p->attrTexcoord), 2, GL_FLOAT, GL_FALSE, STRIDE, base + 16);
}

static void Bench_Unpoint(const ShaderProgram* p)
{
    glDisableVertexAttribArray(GLuint(p->attrPosition));
    glDisableVertexAttribArray(GLuint(p->attrColour));
    glDisableVertexAttribArray(GLuint(p->attrTexcoord));
}

// The same bytes from client memory with the same program: one pointer set-up and one draw.
static void BM_HandSubmit(benchmark::State& state)
{
    const ShaderProgram* p = Bench_Program();
    const uint8_t* data = VertexBuffer_Get(s_Unfrozen)->data;
    for (auto _ : state) {
        ShaderManager_UseProgram(uint32_t(p->program));
        Bench_Pointers(p, data);
        glDrawArrays(GL_TRIANGLES, 0, VERTICES);
        Bench_Unpoint(p);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandSubmit)->Unit(benchmark::kMillisecond);

static void BM_FrozenSubmit(benchmark::State& state)
{
    VertexBuffer* b = VertexBuffer_Get(s_Frozen);
    for (auto _ : state) {
        VertexBuffer_Submit(b, PR_TRIANGLELIST, nullptr);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
// Shown in microseconds, as is BM_HandFrozen, its partner in the ratio table.
BENCHMARK(BM_FrozenSubmit)->Unit(benchmark::kMicrosecond);

// The frozen buffer's GL buffer bound, the attributes set up and one glDrawArrays.
static void BM_HandFrozen(benchmark::State& state)
{
    const ShaderProgram* p = Bench_Program();
    GLuint name = VertexBuffer_Get(s_Frozen)->gl->name;
    for (auto _ : state) {
        ShaderManager_UseProgram(uint32_t(p->program));
        // The buffer must be bound before the pointers are set, because glVertexAttribPointer
        // records the current binding; the null base then means offset 0.
        glBindBuffer(GL_ARRAY_BUFFER, name);
        Bench_Pointers(p, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, VERTICES);
        Bench_Unpoint(p);
        // Unbinding matters to BM_HandSubmit, whose client addresses would be taken as buffer
        // offsets if this buffer stayed bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandFrozen)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "vertex_submit bench: needs an X server with GLX\n");
        return 1;
    }
    // Bench_Call finds builtins by name, so both sets are registered before the first call.
    VertexFormat_RegisterFunctions();
    VertexBuffer_RegisterFunctions();
    Bench_Call("vertex_format_begin", {});
    Bench_Call("vertex_format_add_position_3d", {});
    Bench_Call("vertex_format_add_colour", {});
    Bench_Call("vertex_format_add_texcoord", {});
    uint32_t format = uint32_t(Bench_Call("vertex_format_end", {}));
    s_Unfrozen = Bench_Buffer(format);
    s_Frozen = Bench_Buffer(format);
    // Freezing comes after vertex_end, once the buffer is completely written. Its return value is
    // not used; the check below looks for the GL buffer itself.
    Bench_Call("vertex_freeze", {double(s_Frozen)});
    if (Bench_Program() == nullptr || VertexBuffer_Get(s_Frozen)->gl == nullptr) {
        std::fprintf(stderr, "vertex_submit bench: no default program or no GL buffer\n");
        return 1;
    }
    const RatioTarget targets[] = {
        {"BM_VertexSubmit", "BM_HandSubmit", 1.5},
        {"BM_FrozenSubmit", "BM_HandFrozen", 1.2},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    // The vertex buffers go first, while the GL context that owns the frozen one's storage still
    // exists; the window goes last.
    VertexBuffer_DeleteAll();
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
