// The render-state block against the GL state it leaves: dirty marks, full flushes, the stack and its
// faults, the value encodings read back from GL, culling on both kinds of target, sampler parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "data/buffer.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "gpu/gpu_setup.h"
#include "gpu/render_target.h"
#include "camera_support.h"
#include "gpu/matrix_builtins.h"
#include "support/gl_fixture.h"

namespace {

// Changes the render-state block and checks what reaches GL, through GL queries, the mirror kept
// for shaders and counters of the calls made. Setters change only the requested values and mark
// what differs; GPUState_Flush then sends the marked states, so a test flushes before it asks GL.
// SetUp flushes once so that nothing from the window's start is still pending. The state, its
// stack and the counters are global, which is why tests compare with earlier counts and put back
// what they change.
class GPUStateTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        GPUState_Flush();
    }
    static GLint Integer(GLenum name)
    {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    }
    // Adds up the counters kept per state, so a call for an unexpected state shows as well.
    static int64_t RenderCalls()
    {
        int64_t total = 0;
        for (int64_t n : g_GLStateCalls.render)
            total += n;
        return total;
    }
};

TEST_F(GPUStateTest, AStateSetAndSetBackLeavesNoMarkAndMakesNoCall)
{
    int64_t before = RenderCalls();
    GPUState_SetBlendMode(3);
    GPUState_SetRenderState(RS_ZFUNC, 2);
    // Shows that the changes did leave marks, without which the zeros below would prove nothing.
    EXPECT_NE(g_GPUState.pending, 0u);
    // 0 and 4 are the values GL already has. Setting them must take the marks away again, so a
    // mark means "differs from what was sent" and not "was touched".
    GPUState_SetBlendMode(0);
    GPUState_SetRenderState(RS_ZFUNC, 4);
    uint32_t mag = GPUState_GetSamplerState(3, SS_MAGFILTER);
    // mag + 1 differs from the current value whatever that is, and need not be a valid filter
    // because it is never flushed.
    GPUState_SetSamplerState(3, SS_MAGFILTER, mag + 1);
    GPUState_SetSamplerState(3, SS_MAGFILTER, mag);
    EXPECT_EQ(g_GPUState.renderDirty, 0u);
    EXPECT_EQ(g_GPUState.samplerDirty[0] | g_GPUState.samplerDirty[1], 0u);
    EXPECT_EQ(g_GPUState.pending, 0u);
    int64_t samplers = g_GLStateCalls.samplerStates;
    GPUState_Flush();
    EXPECT_EQ(RenderCalls(), before);
    EXPECT_EQ(g_GLStateCalls.samplerStates, samplers);
}

TEST_F(GPUStateTest, ResetThenFlushSendsEveryStateWithAnEffectOnceAndAllSamplerStates)
{
    GPUState_Reset();
    // Cleared after the reset, so the counts are those of the flush alone.
    g_GLStateCalls = GLStateCalls{};
    GPUState_Flush();
    // These indexes cause a call of their own; a state not listed must count 0 even though the
    // reset marked it.
    const int withCall[] = {1, 4, 6, 7, 8, 9, 12, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 35};
    for (int i = 0; i < RENDER_STATE_COUNT; i++) {
        bool expected = std::find(std::begin(withCall), std::end(withCall), i) != std::end(withCall);
        EXPECT_EQ(g_GLStateCalls.render[i], expected ? 1 : 0) << "state " << i;
    }
    EXPECT_EQ(g_GLStateCalls.samplerStates, SAMPLER_ENTRY_COUNT);
    EXPECT_EQ(g_GPUState.pending, 0u);
}

TEST_F(GPUStateTest, TheThirtyThirdPushIsRefusedAndThePopRestoresEntry31)
{
    // Each push saves i, so slot i holds the value i. The last round, with i = 32, finds the 32
    // slots full: it prints the text and saves nothing.
    for (uint32_t i = 0; i < 33; i++) {
        GPUState_SetRenderState(RS_STENCILREF, i);
        testing::internal::CaptureStdout();
        GPUState_Push();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, i < 32 ? "" : "GPU state stack has run out of space\n") << i;
    }
    EXPECT_EQ(g_GPUState.depth, 32);
    // The depth is also held in g_Graphics, and the two must agree after a refused push.
    EXPECT_EQ(g_Graphics.stateDepth, 32);
    GPUState_SetRenderState(RS_STENCILREF, 99);
    GPUState_Pop();
    // The pop returns to the last entry really saved, 31. Neither the refused 32 nor the 99 set
    // afterwards survives.
    EXPECT_EQ(GPUState_GetRenderState(RS_STENCILREF), 31u);
    EXPECT_EQ(g_GPUState.depth, 31);
    while (g_GPUState.depth > 0)
        GPUState_Pop();
    // The first push saved 0, so unwinding to the bottom ends there.
    EXPECT_EQ(GPUState_GetRenderState(RS_STENCILREF), 0u);
}

TEST_F(GPUStateTest, PopBelowTheBottomReappliesTheBottomEntryAllZeroUntilAPushFilledIt)
{
    // A process whose stack was never pushed: the bottom entry is the zero of static storage.
    for (GPUStateEntry& entry : g_GPUState.stack)
        entry = GPUStateEntry{};
    GPUState_Init();
    Code_Function_Free();
    GPU_RegisterFunctions();
    // Gives the state a value other than zero, so the pop has something to overwrite.
    GPUState_SetBlendMode(1);
    testing::internal::CaptureStdout();
    // At depth 0 there is nothing to pop: the text is printed, the bottom entry is applied as it
    // stands and the depth stays at 0 instead of going negative.
    CameraTest_Real("gpu_pop_state", {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(g_GPUState.depth, 0);
    for (int32_t i = 0; i < RENDER_STATE_COUNT; i++)
        EXPECT_EQ(GPUState_GetRenderState(i), 0u) << "state " << i;
    // Sampler entries lie stage after stage, so k splits into the stage by division and the state
    // by remainder.
    for (int32_t k = 0; k < SAMPLER_ENTRY_COUNT; k++)
        EXPECT_EQ(GPUState_GetSamplerState(k / SAMPLER_STATE_COUNT, k % SAMPLER_STATE_COUNT), 0u) << "sampler " << k;
    GPUState_Flush();
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // A mask of 0 closes all four channels, so nothing drawn would show until the state is reset.
    EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Compare function 0 is not a value of its own in GL and ends up as GL_ALWAYS.
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS);

    // Once a push at depth 0 saved it, every extra pop brings that bottom entry back.
    GPUState_Reset();
    GPUState_SetBlendMode(1);
    CameraTest_Real("gpu_push_state", {});
    CameraTest_Real("gpu_pop_state", {});
    // Two rounds, because the first extra pop must not use up the bottom entry. Each time, mode 3
    // is replaced by the saved mode 1, whose destination factor is 2.
    for (int round = 0; round < 2; round++) {
        GPUState_SetBlendMode(3);
        testing::internal::CaptureStdout();
        CameraTest_Real("gpu_pop_state", {});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempting to drop below bottom of GPU state stack\n");
        EXPECT_EQ(GPUState_GetRenderState(RS_DESTBLEND), 2u) << round;
        // 15 is the full mask. The all-zero entry of the first half would give 0, so this tells
        // the two apart.
        EXPECT_EQ(GPUState_GetRenderState(RS_COLORWRITEENABLE), 15u) << round;
        EXPECT_EQ(g_GPUState.depth, 0);
    }
    Code_Function_Free();
    // Leaves start-up values behind, since the stack and state outlive the test.
    GPUState_Reset();
}

TEST_F(GPUStateTest, WriteToBufferWritesThe35RequestedStatesAfterIndex0)
{
    // Not flushed on purpose: the buffer must hold the requested value, not the one last sent to
    // GL.
    GPUState_SetRenderState(RS_COLORWRITEENABLE, 5);
    IBuffer buffer;
    EXPECT_EQ(GPUState_WriteToBuffer(&buffer), 35);
    // 35 states of 4 bytes each. Index 0 is skipped, so state i starts at byte 4 × (i - 1), and
    // state 35 at byte 136.
    ASSERT_EQ(buffer.m_size, 140);
    auto word = [&](int index) {
        const uint8_t* p = buffer.m_data + 4 * (index - 1);
        // Puts the bytes together from the lowest up, which checks for little-endian order
        // whatever the host uses.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    EXPECT_EQ(word(2), 3u);
    EXPECT_EQ(word(24), 5u);
    EXPECT_EQ(word(31), 0xFFFFFFFFu);
    EXPECT_EQ(word(35), 6u);
}

TEST_F(GPUStateTest, ValuesReachGLInTheirEncodings)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> check;
    };
    // Each case sets a state and checks what GL has after a flush. Compare values outside the
    // table, here 0 and 1000, become GL_ALWAYS, and an unknown stencil operation such as 99
    // becomes GL_KEEP.
    const Case cases[] = {
        {"bm_subtract", [] { GPUState_SetBlendMode(3); },
            [] {
                EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ZERO);
                EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_COLOR);
                // The alpha factors use the alpha form: where the colour side has one minus the
                // source colour, the alpha side has one minus the source alpha.
                EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_ZERO);
                EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
            }},
        {"bm_add", [] { GPUState_SetBlendMode(1); },
            [] {
                EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
                EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE);
            }},
        {"compare 2", [] { GPUState_SetRenderState(RS_ZFUNC, 2); }, [] { EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS); }},
        {"compare 8", [] { GPUState_SetRenderState(RS_ZFUNC, 8); }, [] { EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS); }},
        {"compare 0", [] { GPUState_SetRenderState(RS_ZFUNC, 0); }, [] { EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS); }},
        {"compare 1000", [] { GPUState_SetRenderState(RS_ZFUNC, 1000); },
            [] { EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS); }},
        {"stencil operations 7 and 8 saturate",
            [] {
                GPUState_SetRenderState(RS_STENCILFAIL, 7);
                GPUState_SetRenderState(RS_STENCILZFAIL, 8);
                GPUState_SetRenderState(RS_STENCILPASS, 99);
            },
            [] {
                // In GL, GL_INCR and GL_DECR stop at the ends of the range; the wrapping forms
                // have other names.
                EXPECT_EQ(Integer(GL_STENCIL_FAIL), GL_INCR);
                EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_DECR);
                EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
            }},
        {"colour mask 5", [] { GPUState_SetColourWriteEnable(true, false, true, false); },
            [] {
                GLboolean mask[4];
                glGetBooleanv(GL_COLOR_WRITEMASK, mask);
                EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
            }},
        {"fog colour 0x0000FF", [] { GPUState_SetFog(true, 0x0000FF, 1, 10); },
            [] {
                // Fog is checked in g_GLMirror. Red is the low byte of the colour, so 0x0000FF
                // becomes (1, 0, 0), with the alpha filled in as 1.
                EXPECT_TRUE(g_GLMirror.fog);
                EXPECT_EQ(g_GLMirror.fogColour[0], 1.0f);
                EXPECT_EQ(g_GLMirror.fogColour[1], 0.0f);
                EXPECT_EQ(g_GLMirror.fogColour[2], 0.0f);
                EXPECT_EQ(g_GLMirror.fogColour[3], 1.0f);
                EXPECT_EQ(g_GLMirror.fogEnd, 10.0f);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The push and pop keep a case's values from the next one. The flush after the pop is
        // needed too, or GL would go on holding them.
        GPUState_Push();
        c.set();
        GPUState_Flush();
        c.check();
        GPUState_Pop();
        GPUState_Flush();
    }
}

TEST_F(GPUStateTest, DepthTestingWaitsFor3DModeButTheRequestIsKept)
{
    GPUState_SetZEnable(true);
    // Outside 3D mode the request is remembered but the state still reads 0.
    EXPECT_EQ(GPUState_GetRenderState(RS_ZENABLE), 0u);
    Graphics_Set3DMode(true);
    // Brings the remembered request into force: the state reads 1 and GL has the depth test on,
    // with no second GPUState_SetZEnable.
    GPUState_ApplyDefaults();
    EXPECT_EQ(GPUState_GetRenderState(RS_ZENABLE), 1u);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    Graphics_Set3DMode(false);
    EXPECT_EQ(GPUState_GetRenderState(RS_ZENABLE), 0u);
}

// Two triangles over the room: the left one runs clockwise on the screen, the right one the other way.
TEST_F(GPUStateTest, CullModeKeepsTheSameOnScreenTriangleInTheWindowAndInASurface)
{
    uint32_t program = GLFixture_ColourProgram(false);
    // The points probed below lie well inside: (20, 20) in the left triangle and (310, 20) in the
    // right one.
    const float triangles[] = {
        10, 10, 100, 10, 10, 100,    // clockwise with y down
        300, 10, 300, 100, 390, 10}; // counter-clockwise with y down
    GPUState_SetRenderState(RS_CULLMODE, 1);
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    GLFixture_DrawTriangles(program, triangles, 6, 0xFFFFFFFFu);
    bool windowLeft = GLFixture_Pixel(20, 20) == 0xFFFFFFFFu;
    bool windowRight = GLFixture_Pixel(310, 20) == 0xFFFFFFFFu;
    // Exactly one triangle may survive. Which one is left open here; the surface only has to agree
    // with the window.
    EXPECT_NE(windowLeft, windowRight);

    GLTexture* surface = GLTexture_Create(640, 480, 1, GLTEX_CREATE_TARGET, 6);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_SetTexture(0, surface));
    // Set again because the output has changed. Rows run the other way in a surface than in the
    // window, which turns the winding GL sees around, so the culling has to allow for it or the
    // other triangle would vanish.
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    GLFixture_DrawTriangles(program, triangles, 6, 0xFFFFFFFFu);
    // Room row y is GL row y inside a surface.
    EXPECT_EQ(GLFixture_FramebufferPixel(surface->framebuffer, 20, 20) == 0xFFFFFFFFu, windowLeft);
    EXPECT_EQ(GLFixture_FramebufferPixel(surface->framebuffer, 310, 20) == 0xFFFFFFFFu, windowRight);
    // The surface stops being the output before it is destroyed.
    RenderTarget_Pop();
    GLTexture_Destroy(surface);
    GLFixture_DeleteProgram(program);
}

TEST_F(GPUStateTest, SamplerParametersGoOnlyWhenTheGenerationMovedAndOnlyThoseThatDiffer)
{
    const uint8_t texels[4 * 4] = {};
    GLTexture* a = GLTexture_CreateFromRGBA(texels, 2, 2, nullptr, 6);
    GLTexture* b = GLTexture_CreateFromRGBA(texels, 2, 2, nullptr, 6);
    GLTexture_Bind(0, a);
    GPUState_Flush();
    GLTexture_Bind(0, b); // a fresh upload gets all four
    int64_t params = g_GLTextureCalls.samplerParams;
    GLTexture_Bind(0, a); // nothing moved since a last got its parameters
    EXPECT_EQ(g_GLTextureCalls.samplerParams, params);
    bool linear = GPUState_GetSamplerState(0, SS_MAGFILTER) == 1;
    // Takes the opposite of the current filter, so the value is certain to change.
    GPUState_SetSamplerState(0, SS_MAGFILTER, linear ? 0 : 1);
    GPUState_Flush();
    // Only the magnifying filter differs, so one parameter is sent and not all four. The flush
    // sends it to the texture already on the stage, with no new bind.
    EXPECT_EQ(g_GLTextureCalls.samplerParams, params + 1);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), a->glName);
    GLint mag = 0;
    // GL answers for the bound texture, so the check before this one makes sure that it is a.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, linear ? GL_NEAREST : GL_LINEAR);
    GLTexture_Destroy(a);
    GLTexture_Destroy(b);
}

TEST_F(GPUStateTest, ScriptFilterValuesAboveTheTableAreClampedAtTheLookup)
{
    uint8_t texels[4 * 4 * 4];
    std::memset(texels, 0x80, sizeof texels);
    GLTexture* t = GLTexture_CreateFromRGBA(texels, 4, 4, nullptr, 6);
    GPUState_SetSamplerState(0, SS_MIPENABLE, 1);
    // 7 and 9 lie above the largest filter value. Clamping each to the top entry gives linear
    // within a level and linear between levels.
    GPUState_SetSamplerState(0, SS_MINFILTER, 7);
    GPUState_SetSamplerState(0, SS_MIPFILTER, 9);
    GPUState_Flush();
    GLTexture_Bind(0, t);
    // A filter that reads mip levels needs the chain in place; without it GL would treat the
    // texture as incomplete.
    ASSERT_TRUE(t->flags & GLTEX_MIPS_BUILT);
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
    // The clamp is applied to the lookup alone, so the values read back are still the ones that
    // were set.
    EXPECT_EQ(GPUState_GetSamplerState(0, SS_MINFILTER), 7u);
    EXPECT_EQ(GPUState_GetSamplerState(0, SS_MIPFILTER), 9u);
    GLTexture_Destroy(t);
}

} // namespace

// The stored filter and repeat switches per stage; a stage out of range reads clamped and filtered.
TEST_F(GPUStateTest, TheFilterAndRepeatSwitchesReadBackPerStage)
{
    // Remembered so the last lines can put the switches back for later tests.
    bool filter = GPUState_GetTexFilter(), repeat = GPUState_GetTexRepeat();
    GPUState_SetTexFilterAll(false);
    GPUState_SetTexRepeatAll(true);
    GPUState_SetTexFilter(3, true);
    GPUState_SetTexRepeat(3, false);
    GPUState_SetTexFilter(8, true); // ignored
    // Stage 7 is the last valid one. Stages 8 and -1 read filtered and clamped, the opposite of
    // what was set for the stages in general, so the answer cannot have come from a neighbouring
    // stage.
    struct Case {
        int32_t stage;
        bool filter, repeat;
    } cases[] = {{0, false, true}, {3, true, false}, {7, false, true}, {8, true, false}, {-1, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(GPUState_GetTexFilterStage(c.stage), c.filter) << c.stage;
        EXPECT_EQ(GPUState_GetTexRepeatStage(c.stage), c.repeat) << c.stage;
    }
    // The getters without a stage follow the general setting and not the exception made for stage
    // 3.
    EXPECT_FALSE(GPUState_GetTexFilter());
    EXPECT_TRUE(GPUState_GetTexRepeat());
    // Repeats the check with both switches reversed, so a getter with a fixed answer would fail
    // one of the two rounds.
    GPUState_SetTexFilterAll(true);
    GPUState_SetTexRepeatAll(false);
    EXPECT_TRUE(GPUState_GetTexFilter());
    EXPECT_FALSE(GPUState_GetTexRepeat());
    GPUState_SetTexFilterAll(filter);
    GPUState_SetTexRepeatAll(repeat);
    GPUState_Flush();
}
