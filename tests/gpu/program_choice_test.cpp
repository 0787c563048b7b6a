// Program choice per batch and the default programs' texts and pixels: variants by layout, fog, alpha
// test and lights, the fixed-function uniforms they get, and what alpha test and point lights draw.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "gpu/gl_api.h"
#include "gpu/batch.h"
#include "gpu/default_shaders.h"
#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "gpu/lights.h"
#include "gpu/shader_manager.h"
#include "gpu/vertex_format.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

// Thirty-six bytes per vertex: six floats (24), a colour word (4) and two floats (8). The point
// light test writes these straight into memory from Graphics_AllocVerts for VERTEX_LAYOUT_3D, so
// the field order and size must stay those of that layout.
struct LitVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// Each test sets global GPU state, draws through DrawWith and compares the GL name it returns with
// a default program looked up by Program. Uniform then reads the values back from GL itself, so a
// test sees what the shader received and not what the engine meant to send.
class ProgramChoiceTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Lights_Reset();
    }
    // The state set here is global and would carry over into the next test. The flush comes before
    // the formats are freed, so that no waiting batch still names a user layout when
    // VertexFormat_FreeAll runs.
    void TearDown() override
    {
        GPUState_SetAlphaTestEnable(false);
        GPUState_SetFog(false, 0, 0, 0);
        GPUState_SetLighting(false);
        Graphics_Flush();
        Lights_Reset();
        VertexFormat_FreeAll();
    }
    // The program a batch of the layout is drawn with: its GL name, 0 when nothing was drawn.
    static uint32_t DrawWith(VertexFormatId layout, int32_t bytes)
    {
        // The count is taken before the batch, because the bound program alone can't tell whether
        // this batch was drawn: an earlier one may have left it bound.
        int64_t draws = g_BatchCalls.drawCalls;
        int32_t count = bytes > 0 ? 3 : 0;
        // Three zeroed vertices make a triangle of no area. It colours no pixel but still costs a
        // draw call, which is all the program choice needs.
        void* v = Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, layout, count);
        if (v != nullptr)
            std::memset(v, 0, size_t(count * bytes));
        Graphics_Flush();
        return g_BatchCalls.drawCalls > draws ? g_ShaderManager.bound : 0;
    }
    static uint32_t Program(int32_t id) { return uint32_t(ShaderManager_Get(id)->program); }
    // The -7 preset marks components GL did not write. For a name that is not active the location
    // is -1, the expectation fails with the name, and the result stays -7.
    static float Uniform(uint32_t program, const char* name, int32_t component = 0)
    {
        GLfloat v[4] = {-7, -7, -7, -7};
        GLint location = glGetUniformLocation(program, name);
        EXPECT_NE(location, -1) << name;
        glGetUniformfv(program, location, v);
        return v[component];
    }
};

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Calls a builtin for its effect only; the result still has to be released here, as nobody else
// holds it.
void Light(Builtin f, std::vector<RValue> args)
{
    RValue result = Builtin_CallFunction(f, std::move(args));
    RValue_Release(&result);
}

void EnableLight(int light)
{
    Light(F_DrawLightEnable, {V_Real(light), V_Bool(true)});
}

} // namespace

// The index into a family adds 1 for fog and 2 for alpha test: 0 is plain, 2 alpha test, 3 both
// and 1 fog alone. The steps below switch the two states so that each of the four indices turns
// up.
TEST_F(ProgramChoiceTest, LayoutFogAndAlphaTestPickTheVariant)
{
    const DefaultShaderIds& d = g_DefaultShaders;
    EXPECT_EQ(DrawWith(VERTEX_LAYOUT_TEXTURED, 24), Program(d.textured[0]));
    EXPECT_EQ(DrawWith(VERTEX_LAYOUT_COLOUR, 16), Program(d.colour[0]));
    EXPECT_EQ(DrawWith(VERTEX_LAYOUT_3D, 36), Program(d.textured3D[0]));
    EXPECT_NE(Program(d.textured3D[0]), Program(d.textured[0]));

    GPUState_SetAlphaTestEnable(true);
    GPUState_SetAlphaTestRef(128);
    uint32_t alpha = DrawWith(VERTEX_LAYOUT_TEXTURED, 24);
    EXPECT_EQ(alpha, Program(d.textured[2]));
    // The exact comparison works because the expected value is also multiplied in double and
    // narrowed to float once: 128 gives about 0.502. Multiplying in float could differ in the last
    // bit.
    EXPECT_EQ(Uniform(alpha, "qm_AlphaRefValue"), float(128 * 0.00392156862745098));

    // Fog from 10 to 20 has a range of 10, so the shader gets 1 / 10 = 0.1. The colour word keeps
    // red in its low byte, so 0x0000FF makes component 0 equal to 1.
    GPUState_SetFog(true, 0x0000FF, 10, 20);
    uint32_t both = DrawWith(VERTEX_LAYOUT_TEXTURED, 24);
    EXPECT_EQ(both, Program(d.textured[3]));
    EXPECT_EQ(Uniform(both, "qm_FogStart"), 10.0f);
    EXPECT_FLOAT_EQ(Uniform(both, "qm_RcpFogRange"), 0.1f);
    EXPECT_EQ(Uniform(both, "qm_FogColour", 0), 1.0f);
    GPUState_SetAlphaTestEnable(false);
    // Start equal to end gives a range of 0, whose reciprocal would be infinite; the uniform is
    // expected to be 1 in that case.
    GPUState_SetFog(true, 0, 20, 20);
    uint32_t fog = DrawWith(VERTEX_LAYOUT_COLOUR, 16);
    EXPECT_EQ(fog, Program(d.colour[1]));
    EXPECT_EQ(Uniform(fog, "qm_RcpFogRange"), 1.0f);
}

// A lit entry is a light class times four plus the fog and alpha-test variant. Class 2 (entries
// from 8) has four slots for each kind of light and class 1 (entries from 4) has two, as the
// locations of -1 just past the arrays show.
TEST_F(ProgramChoiceTest, LightsPickTheLitClassAndFillEmptySlots)
{
    const DefaultShaderIds& d = g_DefaultShaders;
    GPUState_SetLighting(true);
    for (int light : {0, 1, 2})
        Light(F_DrawLightDefineDirection, {V_Real(light), V_Real(0), V_Real(0), V_Real(1), V_Real(0xFFFFFF)});
    for (int light : {0, 1, 2})
        EnableLight(light);
    uint32_t lit = DrawWith(VERTEX_LAYOUT_3D, 36);
    ASSERT_EQ(lit, Program(d.lit[0 + 8]));
    // The third light's direction (0, 0, 1) must arrive in slot 2, so its z component reads 1.
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_dirLights_dir[2]", 2), 1.0f);
    // Three lights leave slot 3 of the four empty. The shader still reads it, so it holds a valid
    // direction and a black colour, which adds no light.
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_dirLights_dir[3]", 1), 1.0f); // (0, 1, 0, 1)
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_dirLights_dir[3]", 3), 1.0f);
    EXPECT_EQ(Uniform(lit, "u_LightEnv.m_dirLights_diffusecol[3]", 0), 0.0f);
    EXPECT_EQ(glGetUniformLocation(lit, "u_LightEnv.m_dirLights_dir[4]"), -1);

    // Lights 0, 1 and 3 are now on: three in all, but two directional and one point. The two-slot
    // class is still enough, so the choice goes by the larger count of one kind and not by the
    // sum.
    Light(F_DrawLightEnable, {V_Real(2), V_Bool(false)});
    Light(F_DrawLightDefinePoint, {V_Real(3), V_Real(5), V_Real(6), V_Real(7), V_Real(50), V_Real(0xFF)});
    EnableLight(3);
    uint32_t two = DrawWith(VERTEX_LAYOUT_3D, 36);
    ASSERT_EQ(two, Program(d.lit[4]));
    // The fourth component of a point light's position carries its range, here 50. Slot 1 has no
    // light and gets the same kind of filler as an empty directional slot.
    EXPECT_EQ(Uniform(two, "u_LightEnv.m_pointLights_posrange[0]", 3), 50.0f);
    EXPECT_EQ(Uniform(two, "u_LightEnv.m_pointLights_posrange[1]", 1), 1.0f);
    EXPECT_EQ(Uniform(two, "u_LightEnv.m_pointLights_diffusecol[1]", 0), 0.0f);
    EXPECT_EQ(glGetUniformLocation(two, "u_LightEnv.m_pointLights_posrange[2]"), -1);
    // Lighting off: the same vertices go back to the unlit 3-D family.
    GPUState_SetLighting(false);
    EXPECT_EQ(DrawWith(VERTEX_LAYOUT_3D, 36), Program(d.textured3D[0]));
}

TEST_F(ProgramChoiceTest, AUserFormatWithoutColourDrawsNothingWithoutAGameShader)
{
    // Position (12 bytes) and texture coordinates (8) make the 20 bytes passed below. No default
    // program is chosen for a layout without colour, so the draw count stands still and DrawWith
    // returns 0.
    Builtin_CallFunction(F_VertexFormatBegin);
    Builtin_CallFunction(F_VertexFormatAddPosition3D);
    Builtin_CallFunction(F_VertexFormatAddTexcoord);
    EXPECT_EQ(DrawWith(uint32_t(Builtin_CallFunction(F_VertexFormatEnd).real), 20), 0u);
    // Position and colour: the colour-only family.
    Builtin_CallFunction(F_VertexFormatBegin);
    Builtin_CallFunction(F_VertexFormatAddPosition3D);
    Builtin_CallFunction(F_VertexFormatAddColour);
    EXPECT_EQ(DrawWith(uint32_t(Builtin_CallFunction(F_VertexFormatEnd).real), 16), Program(g_DefaultShaders.colour[0]));
}

TEST_F(ProgramChoiceTest, UnchangedMatricesAreUploadedOncePerProgram)
{
    DrawWith(VERTEX_LAYOUT_TEXTURED, 24);
    // The baseline is read after the first draw, since that one may have to upload the matrices to
    // a program that lacks them.
    int64_t uploads = g_UniformCalls.matrixUploads;
    DrawWith(VERTEX_LAYOUT_TEXTURED, 24);
    // A change of render state between two draws must not count as a change of matrices.
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    DrawWith(VERTEX_LAYOUT_TEXTURED, 24);
    EXPECT_EQ(g_UniformCalls.matrixUploads, uploads);
    Graphics_WorldTranslation(1.0f, 0.0f, 0.0f);
    uint32_t p = DrawWith(VERTEX_LAYOUT_TEXTURED, 24);
    EXPECT_EQ(g_UniformCalls.matrixUploads, uploads + 1);
    GLfloat world[16];
    // Element 2 of the array is the world matrix. GL stores it by columns, so the x translation is
    // element 12.
    glGetUniformfv(p, glGetUniformLocation(p, "qm_Matrices[2]"), world);
    EXPECT_EQ(world[12], 1.0f);
    // TearDown resets neither the world matrix nor blending, so both are put back here.
    Graphics_WorldIdentity();
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
}

TEST(DefaultShaderSource, LitEntrySixDefinesAlphaTestAndTwoLights)
{
    // Entry 6 is 1 × 4 + 2: the class of two lights with alpha test and without fog.
    char* text = DefaultShader_BuildSource(6, "#version 120\n", "common\n", "body\n", true);
    std::string s = text;
    MemoryManager::Free(text);
    EXPECT_NE(s.find("#define USE_ALPHATEST\n"), std::string::npos);
    EXPECT_NE(s.find("#define MAX_VS_LIGHTS 2\n"), std::string::npos);
    EXPECT_EQ(s.find("#define USE_FOG\n"), std::string::npos);
    // The defines must stand before the shared text and the body, as the preprocessor applies them
    // only to what follows.
    EXPECT_LT(s.find("#define MAX_VS_LIGHTS"), s.find("common\n"));
    EXPECT_LT(s.find("common\n"), s.find("body\n"));
    // Entry 13 is 12 + 1, so only the fog bit is set. With the last argument false no light count
    // is written, although the index is above 3.
    text = DefaultShader_BuildSource(13, "", "", "", false);
    s = text;
    MemoryManager::Free(text);
    EXPECT_EQ(s, "#define USE_FOG\n");
}

TEST_F(ProgramChoiceTest, AlphaEqualToTheReferenceIsDiscarded)
{
    GPUState_SetAlphaTestEnable(true);
    GPUState_SetAlphaTestRef(128);
    // The alpha of 0x80 is 128 and equals the reference, so the first rectangle vanishes; 0x81 is
    // 129 and passes. The second pixel is only compared with the black background, which leaves
    // its exact colour open.
    Graphics_DrawTexturedRect(nullptr, 0x80FFFFFFu, 10, 10, 50, 50, 0, 0, 1, 1);
    Graphics_DrawTexturedRect(nullptr, 0x81FFFFFFu, 60, 10, 100, 50, 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(30, 30), 0xFF000000u);
    EXPECT_NE(GLFixture_Pixel(80, 30), 0xFF000000u);
}

TEST_F(ProgramChoiceTest, APointLightLightsOnlyInsideItsRange)
{
    GPUState_SetLighting(true);
    // Without blending the pixels read below are the shader's output alone, not a mix with the
    // background.
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    // The light sits at (30, 30, -10) with range 60, on the side the quad normals (0, 0, -1) face.
    // A corner of the near quad such as (10, 10, 0) is 30 away, as 20² + 20² + 10² = 900.
    Light(F_DrawLightDefinePoint, {V_Real(0), V_Real(30), V_Real(30), V_Real(-10), V_Real(60), V_Real(0xFFFFFF)});
    EnableLight(0);
    auto quad = [](float x0, float x1) {
        auto* v = static_cast<LitVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_3D, 6));
        // An ASSERT leaves only the function it stands in, so a failure here ends the lambda and
        // the test goes on to the pixel checks.
        ASSERT_NE(v, nullptr);
        // Two triangles share the diagonal from (x0, 10) to (x1, 50), whose ends are repeated
        // because a triangle list has no shared vertices.
        const float xs[6] = {x0, x1, x1, x1, x0, x0}, ys[6] = {10, 10, 50, 50, 50, 10};
        for (int i = 0; i < 6; i++)
            v[i] = LitVertex{xs[i], ys[i], 0.0f, 0.0f, 0.0f, -1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    };
    quad(10, 50);   // every vertex within 60 of the light
    quad(300, 340); // every vertex beyond it
    Graphics_Flush();
    uint32_t inside = GLFixture_Pixel(30, 30), outside = GLFixture_Pixel(320, 30);
    // The lower bound proves that light arrived without fixing how it fades with distance. The far
    // pixel must have no colour at all; its alpha is masked off.
    EXPECT_GT(inside & 0xFF, 0x40u);
    EXPECT_EQ(outside & 0xFFFFFF, 0u);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
}
