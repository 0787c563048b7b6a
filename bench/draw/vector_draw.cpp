// Vector-sprite drawing against a hand-written submit: one frame of 20 instances, each a mesh of 1,000
// triangles without fringes, through SpriteDraw_DrawVector, and the same vertices transformed by the same
// matrices and written through Graphics_AllocVerts by hand. CPU submission only.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "draw/sprite_record.h"
#include "gpu/batch.h"
#include "sprite/sprite.h"
#include "draw/vector_shapes.h"
#include "gamedata/gamedata_vector.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "ratio_reporter.h"

// Draws one generated mesh many times, either through the sprite code or by transforming its
// points and writing the corners here. Bench_Vector builds the description; main keeps it in
// s_Data for the manual loop and also turns it into bytes, from which the sprite reads its own
// form. Both benchmarks thus start from the same geometry and matrices. The data and the sprite
// must be ready before Bench_Main, and neither is changed by the loops.
constexpr int32_t INSTANCES = 20;
constexpr int32_t COLUMNS = 501; // two rows of points: 1,000 triangles

static CSprite* s_Sprite;
static GDVector s_Data;

// Written straight into memory allocated with VERTEX_LAYOUT_COLOUR, so the order and sizes of the
// fields have to match that layout.
struct PlainVertex {
    float x, y, z;
    uint32_t colour;
};

static GDVector Bench_Vector()
{
    GDVectorMesh m;
    m.fill = 0;
    // Points are stored row by row, so point c of the second row has index 501 + c. The 1,002
    // points span 10,000 units across and 400 down.
    for (int32_t row = 0; row < 2; row++)
        for (int32_t c = 0; c < COLUMNS; c++) {
            m.vertices.push_back(float(c) * 20);
            m.vertices.push_back(float(row) * 400);
        }
    for (uint32_t c = 0; c + 1 < uint32_t(COLUMNS); c++) {
        // Each column gap becomes two triangles sharing the edge from b to d. For c = 0 they are
        // 0, 1, 501 and 501, 1, 502; the last gap is c = 499, which makes 3,000 corners in all.
        const uint32_t a = c, b = c + 1, d = COLUMNS + c, e = COLUMNS + c + 1;
        m.triangles.insert(m.triangles.end(), {a, b, d, d, b, e});
    }
    GDVectorItem item;
    GDVectorSubshape s;
    GDVectorFill f;
    f.colour = 0xFF8040C0u;
    s.fills = {f};
    s.meshes = {m};
    item.subshapes = {s};
    GDVector v;
    v.items = {item};
    GDVectorFrame frame;
    for (int32_t i = 0; i < INSTANCES; i++) {
        GDVectorInstance in;
        in.depth = i + 1;
        const float a = 0.1f * float(i);
        // Each matrix is two rows of three: x' = m0 * x + m1 * y + m2 and y' = m3 * x + m4 * y +
        // m5. Every instance turns 0.1 radians further than the last and moves by (200, 100).
        in.matrix[0] = std::cos(a);
        in.matrix[1] = std::sin(a);
        in.matrix[2] = float(i) * 200;
        in.matrix[3] = -std::sin(a);
        in.matrix[4] = std::cos(a);
        in.matrix[5] = float(i) * 100;
        frame.instances.push_back(in);
    }
    v.frames = {frame};
    v.bounds[1] = v.bounds[3] = 4000;
    return v;
}

static void BM_VectorDrawFrame(benchmark::State& state)
{
    for (auto _ : state) {
        SpriteDraw_DrawVector(s_Sprite, 0, 0xFFFFFF, 0, 0, 20, 20, 1, 1, 0, 1);
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VectorDrawFrame)->Unit(benchmark::kMicrosecond);

// Every instance's points through its matrix times the sprite's, then the triangles' corners copied.
static void BM_VectorByHand(benchmark::State& state)
{
    const GDVectorMesh& m = s_Data.items[0].subshapes[0].meshes[0];
    const int32_t points = int32_t(m.vertices.size() / 2), corners = int32_t(m.triangles.size());
    std::vector<float> scratch(m.vertices.size());
    // Indices are narrowed to 16 bits before timing starts; the highest is 1,001, so none is cut
    // off.
    std::vector<uint16_t> indices(m.triangles.begin(), m.triangles.end());
    for (auto _ : state) {
        for (const GDVectorInstance& in : s_Data.frames[0].instances) {
            // instance × scale(0.05) × translate(20, 20)
            const float a = in.matrix[0] * 0.05f, c = in.matrix[1] * 0.05f, tx = in.matrix[2] * 0.05f + 20;
            // For instance 0 the point (10000, 400) becomes (10000 * 0.05 + 20, 400 * 0.05 + 20) =
            // (520, 40).
            const float b = in.matrix[3] * 0.05f, d = in.matrix[4] * 0.05f, ty = in.matrix[5] * 0.05f + 20;
            for (int32_t i = 0; i < points; i++) {
                const float x = m.vertices[size_t(2 * i)], y = m.vertices[size_t(2 * i + 1)];
                // Each point is transformed once per instance and kept, since up to three
                // triangles share it; the corner loop below then only looks results up.
                scratch[size_t(2 * i)] = a * x + c * y + tx;
                scratch[size_t(2 * i + 1)] = b * x + d * y + ty;
            }
            // Takes room for all 3,000 corners of an instance in one request. The layout carries
            // no texture coordinates, so no texture is given.
            auto* out = static_cast<PlainVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_COLOUR, corners));
            const float z = Graphics_GetDepth();
            for (int32_t k = 0; k < corners; k++) {
                const uint16_t p = indices[size_t(k)];
                out[k] = PlainVertex{scratch[size_t(2 * p)], scratch[size_t(2 * p + 1)], z, 0xFE8040C0u};
            }
        }
        Graphics_Flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VectorByHand)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CreateDesktopWindow(640, 480);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, 640, 480, 0)) {
        std::fprintf(stderr, "vector_draw bench: needs an X server with GLX\n");
        return 1;
    }
    s_Data = Bench_Vector();
    // The sprite is filled from serialised bytes, the form its reader takes, so a description the
    // reader rejects ends the program before anything is measured.
    std::vector<uint8_t> bytes = GD_VectorData(s_Data);
    s_Sprite = new CSprite();
    if (!SpriteDraw_ReadVectorData(s_Sprite, bytes.data(), int64_t(bytes.size()), 0, 0)) {
        std::fprintf(stderr, "vector_draw bench: the data did not read\n");
        return 1;
    }
    Draw_SetAlpha(1.0f);
    // The sprite path may take at most twice the time of the manual loop.
    const RatioTarget targets[] = {{"BM_VectorDrawFrame", "BM_VectorByHand", 2.0}};
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    SpriteDraw_Destroy(s_Sprite);
    Graphics_Shutdown();
    Graphics_ShutdownGL();
    Window_Destroy();
    return status;
}
