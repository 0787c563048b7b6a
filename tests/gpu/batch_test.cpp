// The primitive batch on the GL test window: merging into one draw call, what breaks a batch, strip
// joining, growth, flushing pending state, invalid formats, and the pixels a batch leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/batch.h"
#include "gpu/default_shaders.h"
#include "gpu/texture_page.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/shader_manager.h"
#include "gpu/vertex_format.h"
#include "draw/draw_setup.h"
#include "gpu/matrix_builtins.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

class BatchTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Graphics_Flush();
        m_draws = g_BatchCalls.drawCalls;
    }
    void TearDown() override
    {
        Graphics_Flush();
        Shader_FreeAll();
        VertexFormat_FreeAll();
    }
    int64_t Draws() const { return g_BatchCalls.drawCalls - m_draws; }
    int64_t m_draws = 0;
};

void Quad(float x0, float y0, float x1, float y1, uint32_t colour, GLTexture* texture = nullptr)
{
    Graphics_DrawTexturedRect(texture, colour, x0, y0, x1, y1, 0.0f, 0.0f, 1.0f, 1.0f);
}

// A strip of n 16-byte vertices whose x holds its number (base + i).
void Strip(int32_t n, float base)
{
    auto* v = static_cast<float*>(Graphics_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_LAYOUT_COLOUR, n));
    ASSERT_NE(v, nullptr);
    for (int32_t i = 0; i < n; i++) {
        v[i * 4 + 0] = base + float(i);
        v[i * 4 + 1] = 0.0f;
        v[i * 4 + 2] = 0.0f;
        uint32_t colour = 0xFFFFFFFFu;
        std::memcpy(&v[i * 4 + 3], &colour, 4);
    }
}

float StripX(int32_t vertex)
{
    float x;
    std::memcpy(&x, g_Batch.memory + vertex * 16, 4);
    return x;
}

const char FLAT_VERTEX[] = "#version 120\n"
                           "attribute vec3 in_Position;\n"
                           "uniform mat4 qm_Matrices[5];\n"
                           "void main() { gl_Position = qm_Matrices[4] * vec4(in_Position, 1.0); }\n";
const char FLAT_FRAGMENT[] = "#version 120\n"
                             "uniform vec4 u_colour;\n"
                             "void main() { gl_FragColor = u_colour; }\n";

Shader* MakeShader(const char* vertex, const char* fragment, std::vector<const char*> attributes = {})
{
    const char* sources[8] = {nullptr, nullptr, vertex, fragment, nullptr, nullptr, nullptr, nullptr};
    const uint8_t* blobs[6] = {};
    const int32_t sizes[4] = {};
    Shader* s = Shader_Create("shd", 1, sources, blobs, sizes, int32_t(attributes.size()), attributes.data());
    Shader_Load(s);
    return s;
}

} // namespace

TEST_F(BatchTest, QuadsOfOnePageMergeAndAStateChangeSplitsThem)
{
    Quad(10, 10, 50, 50, 0xFFFFFFFFu);
    Quad(60, 10, 100, 50, 0xFFFFFFFFu);
    Graphics_Flush();
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(g_BatchCalls.lastCount, 12);
    EXPECT_EQ(g_BatchCalls.lastMode, int32_t(GL_TRIANGLES));

    Quad(10, 60, 50, 100, 0xFFFFFFFFu);
    GPUState_SetRenderState(RS_COLORWRITEENABLE, 1); // red only
    Quad(60, 60, 100, 100, 0xFFFFFFFFu);
    Graphics_Flush();
    EXPECT_EQ(Draws(), 3);
    EXPECT_EQ(GLFixture_Pixel(30, 80), 0xFFFFFFFFu);
    EXPECT_EQ(GLFixture_Pixel(80, 80), 0xFF0000FFu); // drawn with the new mask over opaque black
    GPUState_SetRenderState(RS_COLORWRITEENABLE, 15);
}

TEST_F(BatchTest, LineStripsAndShaderSwitchesBreakTheBatch)
{
    for (int i = 0; i < 2; i++) {
        auto* v = static_cast<float*>(Graphics_AllocVerts(PR_LINESTRIP, nullptr, VERTEX_LAYOUT_COLOUR, 2));
        ASSERT_NE(v, nullptr);
        std::memset(v, 0xFF, 32);
    }
    Graphics_Flush();
    EXPECT_EQ(Draws(), 2);
    EXPECT_EQ(g_BatchCalls.lastMode, int32_t(GL_LINE_STRIP));

    Shader* s = MakeShader(FLAT_VERTEX, FLAT_FRAGMENT);
    ASSERT_NE(s->program, -1) << (s->error ? s->error : "");
    Quad(10, 10, 50, 50, 0xFFFFFFFFu);
    int64_t stateFlushes = g_BatchCalls.flushes[FLUSH_STATE];
    F_ShaderSet(s->index);
    EXPECT_EQ(Draws(), 3); // selecting flushed the white quad
    EXPECT_EQ(g_BatchCalls.flushes[FLUSH_STATE], stateFlushes + 1) << "a shader switch is a change of state";
    ASSERT_TRUE(Shader_SetUniformF(Shader_GetUniform(s, "u_colour"), 4, 0.0f, 0.0f, 1.0f, 1.0f));
    Quad(60, 10, 100, 50, 0xFFFFFFFFu);
    Quad(110, 10, 150, 50, 0xFFFFFFFFu);
    Graphics_Flush();
    EXPECT_EQ(Draws(), 4);
    EXPECT_EQ(g_BatchCalls.lastCount, 12);
    EXPECT_EQ(GLFixture_Pixel(30, 30), 0xFFFFFFFFu);
    EXPECT_EQ(GLFixture_Pixel(80, 30), 0xFFFF0000u); // the game shader's blue
    Quad(160, 10, 200, 50, 0xFFFFFFFFu);
    F_ShaderReset();
    EXPECT_EQ(g_BatchCalls.flushes[FLUSH_STATE], stateFlushes + 2);
    Quad(160, 10, 200, 50, 0xFFFFFFFFu);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(180, 30), 0xFFFFFFFFu);
}

TEST_F(BatchTest, TriangleStripsJoinWithDegenerateTriangles)
{
    Strip(4, 0.0f);
    Strip(4, 10.0f);
    Graphics_Flush();
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(g_BatchCalls.lastCount, 10);
    EXPECT_EQ(g_BatchCalls.lastMode, int32_t(GL_TRIANGLE_STRIP));
    const float even[10] = {0, 1, 2, 3, 3, 10, 10, 11, 12, 13};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(StripX(i), even[i]) << i;

    Strip(3, 0.0f);
    Strip(4, 10.0f);
    Graphics_Flush();
    EXPECT_EQ(g_BatchCalls.lastCount, 10);
    const float odd[10] = {0, 1, 2, 2, 10, 10, 10, 11, 12, 13};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(StripX(i), odd[i]) << i;
}

TEST_F(BatchTest, LargeRequestsGetUsableMemoryAndEmptyFlushesSendState)
{
    auto* v = static_cast<uint8_t*>(Graphics_AllocVerts(PR_POINTLIST, nullptr, VERTEX_LAYOUT_3D, 20000));
    ASSERT_NE(v, nullptr);
    std::memset(v, 0, size_t(20000) * 36); // the sanitizer sees any byte outside the block
    EXPECT_GE(g_Batch.capacityBytes, int64_t(20000) * 36);
    Graphics_ResetBatch();

    GPUState_SetRenderState(RS_ZWRITEENABLE, 0);
    EXPECT_NE(g_GPUState.pending, 0u);
    int64_t before = g_BatchCalls.drawCalls;
    Graphics_Flush();
    EXPECT_EQ(g_BatchCalls.drawCalls, before);
    EXPECT_EQ(GPUState_GetAppliedRenderState(RS_ZWRITEENABLE), 0u);
    GPUState_SetRenderState(RS_ZWRITEENABLE, 1);
}

TEST_F(BatchTest, MemoryStartsAtTheLargestBatchAndHoldsAQuadStreamInOneDraw)
{
    Graphics_FreeBatch(); // as at process start: no vertex memory yet
    for (int i = 0; i < 4000; i++)
        Quad(0, 0, 1, 1, 0xFFFFFFFFu);
    Graphics_Flush();
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(g_BatchCalls.lastCount, 24000);
    EXPECT_EQ(g_Batch.capacityBytes, int64_t(Graphics_GetMaxBatchBytes()));
}

// The memory grows only when a new batch's request (with the vertices just drawn, when they and the
// request exceed the capacity but stay within one batch's limit) no longer fits its bytes.
TEST_F(BatchTest, MemoryGrowsToThePowerOfTwoAboveWhatANewBatchNeeds)
{
    struct Case {
        VertexFormatId layout;
        std::vector<int32_t> requests;
        int64_t capacity;
    };
    const Case cases[] = {
        {VERTEX_LAYOUT_COLOUR, {36864}, 589824},     // exactly the first capacity
        {VERTEX_LAYOUT_TEXTURED, {24576}, 589824},   // likewise
        {VERTEX_LAYOUT_3D, {16382, 2}, 589824},      // together exactly one batch's limit: no hint
        {VERTEX_LAYOUT_3D, {16382, 3}, 589824},      // past the limit: drawn apart, no hint
        {VERTEX_LAYOUT_3D, {20000}, 1048576},        // one request above the capacity
        {VERTEX_LAYOUT_3D, {20000, 20000}, 1048576}, // the second fits the grown memory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << ", first " << c.requests[0]);
        Graphics_FreeBatch();
        for (int32_t n : c.requests) {
            auto* v = static_cast<uint8_t*>(Graphics_AllocVerts(PR_POINTLIST, nullptr, c.layout, n));
            ASSERT_NE(v, nullptr);
            std::memset(v, 0, size_t(n) * c.layout); // the sanitizer sees any byte outside the block
        }
        EXPECT_EQ(g_Batch.capacityBytes, c.capacity);
        Graphics_ResetBatch();
    }
    Graphics_FreeBatch();
}

TEST_F(BatchTest, UnknownAndEmptyUserFormatsReserveNothing)
{
    Quad(10, 10, 50, 50, 0xFFFFFFFFu);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, 0x1000123u, 6), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid vertex format: 0x1000123\n");
    Builtin_CallFunction(F_VertexFormatBegin);
    uint32_t empty = uint32_t(Builtin_CallFunction(F_VertexFormatEnd).real);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, empty, 6), nullptr);
    testing::internal::GetCapturedStdout();
    Graphics_Flush();
    EXPECT_EQ(Draws(), 1); // the white quad before them, nothing for them
}

TEST_F(BatchTest, FloatUniformsWaitForTheBatchWhileIntegerAndMatrixUniformsDrawIt)
{
    ShaderProgram* p = ShaderManager_Get(g_DefaultShaders.textured[0]);
    ASSERT_NE(p, nullptr);
    ShaderManager_UseProgram(uint32_t(p->program));
    GLint matrices = p->uniforms[BU_MATRICES];
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t unit = 0; // the unit "qm_BaseTexture" already has
    Quad(10, 10, 50, 50, 0xFFFFFFFFu);
    GLUniform_SetFloatVec(matrices, 4, 4, identity);
    EXPECT_EQ(g_Batch.count, 6);
    GLUniform_SetIntVec(p->samplers[0].location, 1, 1, &unit);
    EXPECT_EQ(g_Batch.count, 0);
    EXPECT_EQ(Draws(), 1);
    Quad(10, 10, 50, 50, 0xFFFFFFFFu);
    GLUniform_SetMatrix(matrices, 4, 1, identity);
    EXPECT_EQ(Draws(), 2);
    p->matrixStamp = -1; // the matrices above were not the transform state's
}

TEST_F(BatchTest, ARedQuadColoursOnlyItsPixels)
{
    Quad(10, 10, 50, 50, 0xFF0000FFu);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(49, 49), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(9, 30), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(50, 30), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(30, 50), 0xFF000000u);
}

// Without a context a flush cannot draw: reservations that switch texture again and again, as text
// and sprite draws of a game stepped without a window do, each get memory for all they write.
TEST(BatchWithoutContext, ReservationsAcrossTextureSwitchesNeverOverrun)
{
    bool wasReady = g_Graphics.ready;
    g_Graphics.ready = false;
    Graphics_ResetBatch();
    GLTexture* textures[2] = {reinterpret_cast<GLTexture*>(uintptr_t(0x1000)), reinterpret_cast<GLTexture*>(uintptr_t(0x2000))};
    for (int i = 0; i < 20000; i++) {
        int32_t n = 6 * (1 + i % 40);
        auto* v = static_cast<uint8_t*>(Graphics_AllocVerts(PR_TRIANGLELIST, textures[i % 2], VERTEX_LAYOUT_TEXTURED, n));
        ASSERT_NE(v, nullptr);
        std::memset(v, 0xAB, size_t(n) * size_t(Graphics_LayoutStride(VERTEX_LAYOUT_TEXTURED)));
    }
    Graphics_ResetBatch();
    g_Graphics.ready = wasReady;
}

// Before the context is ready a flush cannot draw: a long stream of quads stays inside the vertex
// memory (the sanitizer sees any write past it) and the batch never holds more than it can.
TEST_F(BatchTest, QuadsWithoutAReadyContextStayInsideTheMemory)
{
    Graphics_Flush();
    g_Graphics.ready = false;
    for (int i = 0; i < 6000; i++) {
        Quad(0, 0, 1, 1, 0xFFFFFFFFu);
        ASSERT_LE(int64_t(g_Batch.count) * g_Batch.stride, g_Batch.capacityBytes) << "quad " << i;
    }
    EXPECT_EQ(Draws(), 0);
    g_Graphics.ready = true;
    Graphics_ResetBatch();
}

namespace {

// The attribute arrays GL has enabled, by location.
std::vector<int32_t> EnabledArrays()
{
    GLint n = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &n);
    std::vector<int32_t> enabled;
    for (GLint location = 0; location < n; location++) {
        GLint on = 0;
        glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        if (on)
            enabled.push_back(location);
    }
    return enabled;
}

// A triangle of 16-byte coloured vertices over (x0, y0)..(x1, y1) without a texture.
void ColouredTriangle(float x0, float y0, float x1, float y1, uint32_t colour)
{
    struct ColourVertex {
        float x, y, z;
        uint32_t colour;
    };
    auto* v = static_cast<ColourVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_COLOUR, 3));
    ASSERT_NE(v, nullptr);
    v[0] = {x0, y0, 0.0f, colour};
    v[1] = {x1, y0, 0.0f, colour};
    v[2] = {x0, y1, 0.0f, colour};
}

} // namespace

// Batches of one layout leave the arrays they feed enabled for the next (enabling them anew makes the
// driver set up its vertex input again); a batch of another layout has exactly its own arrays enabled,
// so none is read from a pointer an earlier batch left; and a new context starts with none enabled.
TEST_F(BatchTest, AttributeArraysStayEnabledWhileBatchesFeedThemAndNoOthers)
{
    Quad(0, 0, 20, 20, 0xFF0000FFu);
    Graphics_Flush();
    std::vector<int32_t> textured = EnabledArrays();
    EXPECT_EQ(textured.size(), 3u) << "position, colour and texture coordinates after the draw";

    ColouredTriangle(40, 0, 80, 40, 0xFF00FF00u);
    Graphics_Flush();
    std::vector<int32_t> coloured = EnabledArrays();
    EXPECT_EQ(coloured.size(), 2u) << "position and colour only";

    Quad(100, 0, 120, 20, 0xFFFF0000u);
    Graphics_Flush();
    EXPECT_EQ(EnabledArrays(), textured);
    EXPECT_EQ(Draws(), 3);
    EXPECT_EQ(GLFixture_Pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(45, 5), 0xFF00FF00u);
    EXPECT_EQ(GLFixture_Pixel(110, 10), 0xFFFF0000u);

    // A new context has every array disabled: the back end started on it enables them again at its
    // first batch, or every vertex reads the same constant and nothing is drawn.
    for (int32_t location : EnabledArrays())
        glDisableVertexAttribArray(GLuint(location));
    ASSERT_TRUE(GLFixture_Open(WIDTH, HEIGHT));
    Quad(10, 10, 30, 30, 0xFF0000FFu);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(EnabledArrays(), textured);
}

namespace {

// The drawing builtins as a game calls them, with two surfaces whose textures stand for two pages.
class BatchBuiltinTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Code_Function_Free();
        Graphics_RegisterFunctions();
        GPU_RegisterFunctions();
        pages[0] = Call("surface_create", {32, 32});
        pages[1] = Call("surface_create", {32, 32});
        // Drawn once, so that each case sees pages already made in GL.
        for (double page : pages)
            Call("draw_surface", {page, 0, 0});
        Graphics_Flush();
    }
    void TearDown() override
    {
        Graphics_Flush();
        Call("gpu_set_blendmode", {0});
        Call("gpu_set_texfilter", {0});
        for (double page : pages)
            Call("surface_free", {page});
        Graphics_Flush();
        Code_Function_Free();
    }
    // The builtin's number; it must raise nothing.
    static double Call(const char* name, std::vector<double> numbers)
    {
        std::vector<RValue> args;
        for (double x : numbers)
            args.push_back(V_Real(x));
        RValue result = V_Kind(VALUE_UNSET);
        EXPECT_EQ(Raised([&] { result = Builtin_Call(name, args); }), "<none>") << name;
        double x = RValue_Kind(&result) == VALUE_REAL ? result.real : 0;
        RValue_Release(&result);
        return x;
    }
    double pages[2] = {-1, -1};
};

// One call of a builtin (`page` replaces argument 0 by that surface), made `times` times in a row.
struct BuiltinStep {
    const char* name;
    std::vector<double> args;
    int32_t page = -1;
    int32_t times = 1;
};

struct BatchBreakCase {
    const char* name;
    std::vector<BuiltinStep> steps;
    int64_t draws;
    int64_t flushes[FLUSH_CAUSE_COUNT]; // texture, kind, state, full, explicit (the closing flush among them)
    int32_t binds;                      // textures bound in GL, from the default texture on
};

} // namespace

// A batch is drawn only when the next request needs another texture, kind or layout, a changed state or
// shader, more room, or when drawing code flushes; each drawn batch counts under the first of those, and
// a page stays bound in GL across the batches that draw from it.
TEST_F(BatchBuiltinTest, BatchesBreakOnlyWhereTheNextRequestNeedsIt)
{
    const BuiltinStep surfaceA{"draw_surface", {0, 0, 0}, 0};
    const BuiltinStep surfaceB{"draw_surface", {0, 40, 0}, 1};
    const BuiltinStep triangle{"draw_triangle", {0, 0, 20, 0, 0, 20, 0}};
    const BuiltinStep rectangle{"draw_rectangle", {0, 0, 20, 20, 0}};
    const BatchBreakCase cases[] = {
        {"two quads of one page", {surfaceA, surfaceA}, 1, {0, 0, 0, 0, 1}, 1},
        {"the second quad on another page", {surfaceA, surfaceB}, 2, {1, 0, 0, 0, 1}, 2},
        {"pages back and forth", {surfaceA, surfaceB, surfaceA, surfaceB}, 4, {3, 0, 0, 0, 1}, 4},
        {"blending changed between them", {surfaceA, {"gpu_set_blendmode", {1}}, surfaceA}, 2, {0, 0, 1, 0, 1}, 1},
        {"blending changed and set back before the next",
            {surfaceA, {"gpu_set_blendmode", {1}}, {"gpu_set_blendmode", {0}}, surfaceA}, 1, {0, 0, 0, 0, 1}, 1},
        {"the filter on and off around a quad",
            {surfaceA, {"gpu_set_texfilter", {1}}, surfaceA, {"gpu_set_texfilter", {0}}, surfaceA}, 3,
            {0, 0, 2, 0, 1}, 1},
        {"filled triangles share the white texture", {triangle, triangle, triangle}, 1, {0, 0, 0, 0, 1}, 1},
        {"a shape after a page", {surfaceA, triangle}, 2, {1, 0, 0, 0, 1}, 2},
        {"filled rectangles are fans, which never merge", {rectangle, rectangle}, 2, {0, 1, 0, 0, 1}, 1},
        {"a fan after triangles of the same texture", {triangle, rectangle}, 2, {0, 1, 0, 0, 1}, 1},
        {"draw_flush between two quads", {surfaceA, {"draw_flush", {}}, surfaceA}, 2, {0, 0, 0, 0, 2}, 1},
        {"draw_flush with nothing pending", {{"draw_flush", {}}, surfaceA}, 1, {0, 0, 0, 0, 1}, 1},
        // 4100 quads of 6 vertices run past the 24576 that the memory holds at 24 bytes a vertex.
        {"more quads than the memory holds", {{"draw_surface", {0, 0, 0}, 0, 4100}}, 2, {0, 0, 0, 1, 1}, 1},
    };
    for (const BatchBreakCase& c : cases) {
        Call("gpu_set_blendmode", {0});
        Call("gpu_set_texfilter", {0});
        Graphics_Flush();
        GLTexture_Bind(0, nullptr);
        BatchCalls before = g_BatchCalls;
        int32_t binds = g_DebugOverlay.textureChanges;
        for (const BuiltinStep& step : c.steps) {
            std::vector<double> args = step.args;
            if (step.page >= 0)
                args[0] = pages[step.page];
            for (int32_t i = 0; i < step.times; i++)
                Call(step.name, args);
        }
        Graphics_Flush();
        EXPECT_EQ(g_BatchCalls.drawCalls - before.drawCalls, c.draws) << c.name;
        EXPECT_EQ(g_DebugOverlay.textureChanges - binds, c.binds) << c.name;
        for (int32_t cause = 0; cause < FLUSH_CAUSE_COUNT; cause++)
            EXPECT_EQ(g_BatchCalls.flushes[cause] - before.flushes[cause], c.flushes[cause])
                << c.name << ", cause " << cause;
    }
}
