// Graphics start-up, the capability probe, viewport and scissor, clearing, frames and context loss on
// the GL test window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "draw/draw_setup.h"
#include "gpu/gl_api.h"
#include "gpu/gl_info.h"
#include "gpu/default_shaders.h"
#include "gpu/texture_page.h"
#include "gpu/graphics.h"
#include "gpu/shader_manager.h"
#include "draw/debug_overlay.h"
#include "platform/window.h"
#include "script/profiler.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

class GraphicsTest : public GLWindowTest {};

// Draws one untextured rectangle and flushes at once, so its pixels can be read back straight away
// and two calls are never merged into one batch.
void Quad(float x0, float y0, float x1, float y1, uint32_t colour)
{
    Graphics_DrawTexturedRect(nullptr, colour, x0, y0, x1, y1, 0.0f, 0.0f, 1.0f, 1.0f);
    Graphics_Flush();
}

// Checks the programs of all four default shader groups, 4 + 4 + 4 + 16 = 28 ids. An id fails when
// the manager has no entry for it, when its program number is not positive, as after a lost
// context, or when GL does not know the program. A current GL context is needed.
bool AllDefaultProgramsExist()
{
    const DefaultShaderIds& d = g_DefaultShaders;
    std::vector<int32_t> ids(d.textured, d.textured + 4);
    ids.insert(ids.end(), d.textured3D, d.textured3D + 4);
    ids.insert(ids.end(), d.colour, d.colour + 4);
    ids.insert(ids.end(), d.lit, d.lit + 16);
    for (int32_t id : ids) {
        ShaderProgram* p = ShaderManager_Get(id);
        // The sign is tested before the cast, since -1 would turn into a large unsigned name.
        if (p == nullptr || p->program <= 0 || !glIsProgram(GLuint(p->program)))
            return false;
    }
    return ids.size() == 28;
}

} // namespace

// Feeds made-up driver strings to the probe, so no window is needed. The flags and the log are
// checked apart because they can differ: the 4.5 row expects buffer objects and non-power-of-two
// textures to be set although neither is logged. The mip bias limit is 16 for the ES 2.0 strings
// and 4 for the others, ES-CM 1.1 included.
TEST(GraphicsProbe, VersionAndExtensionStrings)
{
    struct Case {
        const char* version;
        const char* extensions;
        bool buffers, npot, stencil8;
        float mipBias;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", "GL_ARB_x GL_EXT_y", true, true, false, 4.0f, {"Extensions:\nGL_ARB_x GL_EXT_y\n"},
            {"OpenGL: VBOs supported\n", "Non-power-of-two"}},
        {"OpenGL ES 2.0 Mesa", "", true, true, false, 16.0f,
            {"OpenGL: VBOs supported\n", "OpenGL: Non-power-of-two textures supported\n"}, {}},
        {"OpenGL ES-CM 1.1", "GL_OES_stencil8 GL_OES_depth24", true, true, true, 4.0f,
            {"OpenGL: VBOs supported\n", "OpenGL: 24bit depth supported\n", "OpenGL: seperate 8bit stencil supported\n"},
            {"Non-power-of-two"}},
        {"3.3", "GL_OES_texture_npot GL_OES_packed_depth_stencil", true, true, false, 4.0f,
            {"OpenGL: packed 24bit depth/8bit stencil supported\n",
                "OpenGL: Non-power-of-two textures supported (through extension)\n"},
            {"anisotropy tried\n"}},
        // The anisotropic filter is tried on the driver after the mip bias and before the npot extension.
        {"OpenGL ES 2.0", "GL_OES_texture_npot GL_EXT_texture_filter_anisotropic", true, true, false, 16.0f,
            {"OpenGL: Non-power-of-two textures supported\n", "anisotropy tried\n",
                "OpenGL: Non-power-of-two textures supported (through extension)\n"}, {}},
    };
    // Stands in for the driver call and logs a marker instead, which makes both the fact and the
    // moment of the call visible in the captured text. The 3.3 row lacks the anisotropic extension
    // and expects no marker.
    auto tryAnisotropy = [](GraphicsCaps*) { g_pLogConsole->Output("anisotropy tried\n"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        GraphicsCaps caps;
        testing::internal::CaptureStdout();
        Graphics_ProbeStrings(c.version, c.extensions, &caps, tryAnisotropy);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(caps.bufferObjects, c.buffers);
        EXPECT_EQ(caps.nonPowerOfTwo, c.npot);
        EXPECT_EQ(caps.separateStencil8, c.stencil8);
        EXPECT_EQ(caps.maxMipBias, c.mipBias);
        size_t from = 0; // the lines in the order they are logged
        for (const std::string& line : c.lines) {
            size_t at = out.find(line, from);
            EXPECT_NE(at, std::string::npos) << line;
            // The next search starts behind the line just found, so lines in the wrong order fail.
            // After a miss the position stays put, and the remaining lines are still looked for.
            from = at == std::string::npos ? from : at + line.size();
        }
        for (const std::string& line : c.absent)
            EXPECT_EQ(out.find(line), std::string::npos) << line;
    }
}

// Runs the whole start-up on the real driver. The log must name the version, the vendor, the GLSL
// version and the extensions in that order, and the view area must cover the window from its
// origin.
TEST_F(GraphicsTest, StartUpProbesBuildsProgramsAndTheWhitePage)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(GR_D3D_Init(g_Window.window, WIDTH, HEIGHT, 0));
    std::string out = testing::internal::GetCapturedStdout();
    size_t version = out.find("OpenGL: version string ");
    ASSERT_NE(version, std::string::npos);
    EXPECT_LT(version, out.find("OpenGL: vendor string "));
    EXPECT_LT(out.find("OpenGL: vendor string "), out.find("OpenGL GLSL: version string "));
    EXPECT_LT(out.find("OpenGL GLSL: version string "), out.find("Extensions:\n"));
    EXPECT_TRUE(AllDefaultProgramsExist());
    // The white page is a single texel. It is checked for null at both levels before its size is
    // read, and drawn further down to show that the texel really is white.
    const TexturePage* white = Texture_Get(g_Graphics.whitePage);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(white->texture, nullptr);
    EXPECT_EQ(white->texture->width, 1);
    EXPECT_EQ(white->texture->height, 1);
    EXPECT_EQ(g_Transform.viewArea[0], 0.0f);
    EXPECT_EQ(g_Transform.viewArea[1], 0.0f);
    EXPECT_EQ(g_Transform.viewArea[2], float(WIDTH));
    EXPECT_EQ(g_Transform.viewArea[3], float(HEIGHT));
    EXPECT_EQ(g_Transform.viewArea[4], 0.0f);
    // The white page draws white through the default programs.
    Graphics_DrawTexturedRect(white->texture, 0xFFFFFFFFu, 10, 10, 20, 20, 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(15, 15), 0xFFFFFFFFu);
}

// The driver's own texts and its largest texture size land in the map under their GL names; the screen
// surface is made at the back-buffer size.
TEST_F(GraphicsTest, GLInfoFillsTheMapFromTheDriver)
{
    ASSERT_TRUE(GR_D3D_Init(g_Window.window, WIDTH, HEIGHT, 0));
    ASSERT_NE(Window_GetScreen(), nullptr);
    EXPECT_EQ(Window_GetScreen()->width, WIDTH);
    EXPECT_EQ(Window_GetScreen()->height, HEIGHT);
    int32_t map = DsMap_Create();
    Graphics_GetGLInfo(map);
    // Looks a key up and answers a pointer into the map's own entry, or null when the key is
    // absent. The temporary key is released before returning, which does not touch the entry
    // found.
    auto value = [map](const char* key) {
        RValue k = V_String(key);
        DsMapEntry* e = DsMap_Get(map)->Find(&k);
        RValue_Release(&k);
        return e ? &e->value : nullptr;
    };
    const struct {
        const char* key;
        GLenum name;
    } texts[] = {{"GL_VERSION", GL_VERSION}, {"GL_VENDOR", GL_VENDOR}, {"GL_RENDERER", GL_RENDERER},
        {"GL_EXTENSIONS", GL_EXTENSIONS}, {"GL_SHADING_LANGUAGE_VERSION", GL_SHADING_LANGUAGE_VERSION}};
    for (const auto& t : texts) {
        const RValue* v = value(t.key);
        ASSERT_NE(v, nullptr) << t.key;
        ASSERT_EQ(RValue_Kind(v), VALUE_STRING) << t.key;
        // The map's text is compared with what GL answers now, so the test holds on any driver.
        EXPECT_STREQ(v->str->text, reinterpret_cast<const char*>(glGetString(t.name))) << t.key;
    }
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    const RValue* largest = value("GL_MAX_TEXTURE_SIZE");
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(RValue_ToReal(largest), double(size));
    // Five texts and the texture size make six entries; an extra key would fail here.
    EXPECT_EQ(DsMap_Get(map)->Size(), 6);
}

// A window handle of 0 makes the screen step fail. The later steps must still run: the ready flag,
// the view area, the user viewport and the white page are all set, and GL itself has received the
// 320 wide viewport. The log is captured just to keep it out of the test output.
TEST_F(GraphicsTest, AFailedScreenRunsTheRemainingStepsAndAnswersFalse)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GR_D3D_Init(0, 320, 200, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_Graphics.ready);
    EXPECT_EQ(g_Transform.viewArea[2], 320.0f);
    EXPECT_EQ(g_Graphics.userViewport[2], 320);
    EXPECT_NE(Texture_Get(g_Graphics.whitePage), nullptr);
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 320);
}

TEST_F(GraphicsTest, ViewportReachesGLFlippedOnTheWindowAndAsGivenInASurface)
{
    // The back end started for an 800 × 600 window; a second window would unload the driver whose
    // leaks the sanitizer still has to name.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(GR_D3D_Init(g_Window.window, 800, 600, 0));
    testing::internal::GetCapturedStdout();
    Graphics_SetViewport(0, 0, 400, 300);
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // GL counts y from the bottom, so on a 600 high window a box at y 0 with height 300 starts at
    // 600 - 0 - 300 = 300. The scissor gets the same box as the viewport.
    const GLint flipped[4] = {0, 300, 400, 300};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(viewport[i], flipped[i]) << i;
        EXPECT_EQ(scissor[i], flipped[i]) << i;
    }
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // With the sign at -1 the y is passed through as given, 0 here. The sign is put back to 1
    // below, before the next viewport is set.
    Graphics_SetFlipSign(-1.0f);
    Graphics_SetViewport(0, 0, 400, 300);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[3], 300);
    Graphics_SetFlipSign(1.0f);
    // The back-buffer size it already has changes no viewport.
    Graphics_SetViewport(10, 20, 30, 40);
    int32_t w, h;
    Graphics_GetBackBufferSize(&w, &h);
    // Setting the size just read back must not reset the viewport, which would replace 10, 20, 30,
    // 40 with other values.
    Graphics_SetBackBufferSize(w, h);
    EXPECT_EQ(g_Graphics.userViewport[0], 10);
    EXPECT_EQ(g_Graphics.userViewport[3], 40);
    // Opens the fixture at its usual size again, since the back end was started here for 800 by
    // 600.
    ASSERT_TRUE(GLFixture_Open(WIDTH, HEIGHT));
}

TEST_F(GraphicsTest, ClearsFillTheWholeTargetOrOnlyTheViewport)
{
    Graphics_SetViewport(0, 0, WIDTH, HEIGHT);
    glScissor(0, 0, 10, 10); // a smaller scissor: the whole-target clear ignores it
    // Colours hold red in the lowest byte and alpha in the highest, so 0xFF0000FF must reach GL as
    // red 1, green 0, blue 0, alpha 1.
    Graphics_Clear(0xFF0000FFu, 0, CLEAR_COLOUR, 1.0f);
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 0.0f);
    EXPECT_EQ(colour[3], 1.0f);
    EXPECT_EQ(GLFixture_Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(WIDTH - 1, HEIGHT - 1), 0xFF0000FFu);
    // The whole-target clear has to leave the scissor test switched on, because the viewport clear
    // below depends on it.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    // The box covers pixels 100 to 149, so 99 and 150 are the nearest columns outside and must
    // keep the earlier red.
    Graphics_SetViewport(100, 100, 50, 50);
    Graphics_Clear(0xFFFF0000u, 0, CLEAR_COLOUR, 1.0f);
    EXPECT_EQ(GLFixture_Pixel(120, 120), 0xFFFF0000u);
    EXPECT_EQ(GLFixture_Pixel(99, 120), 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(150, 120), 0xFF0000FFu);
    EXPECT_EQ(g_Graphics.lastClearColour, 0xFFFF0000u);
    Graphics_Clear(0xFF00FF00u, 0, 0, 1.0f); // no flags: nothing
    EXPECT_EQ(GLFixture_Pixel(120, 120), 0xFFFF0000u);
    Graphics_SetViewport(0, 0, WIDTH, HEIGHT);
}

// Sets a translated world matrix, blending, no depth writing and a user shader first, each a state
// that a clear done by drawing may have to change. Afterwards every one of them must read as it
// did before.
TEST_F(GraphicsTest, TheDrawingClearGivesTheSamePixelsAndRestoresWhatItChanged)
{
    Graphics_SetViewport(100, 100, 50, 50);
    Graphics_WorldTranslation(5.0f, 6.0f, 0.0f);
    Matrix world;
    Graphics_GetMatrix(MATRIX_WORLD, &world);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GPUState_SetRenderState(RS_ZWRITEENABLE, 0);
    Graphics_Flush();
    // Only the third and fourth slots are filled, with a GLSL vertex and fragment pair. The
    // fragment shader paints blue, so a clear that drew through the user's shader would show blue
    // instead of green.
    const char* sources[8] = {nullptr, nullptr,
        "#version 120\nattribute vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n",
        "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n", nullptr, nullptr, nullptr, nullptr};
    const uint8_t* blobs[6] = {};
    const int32_t sizes[4] = {};
    Shader* shader = Shader_Create("shd", 1, sources, blobs, sizes, 0, nullptr);
    ASSERT_TRUE(Shader_Load(shader));
    F_ShaderSet(shader->index);
    // Kept so that the depth value in the GPU state can be compared after the clear.
    int32_t depth = g_GPUState.depth;

    Graphics_SetSoftwareClear(true);
    Graphics_Clear(0xFF00FF00u, 0, CLEAR_COLOUR | CLEAR_DEPTH_STENCIL, 1.0f);
    Graphics_SetSoftwareClear(false);
    EXPECT_EQ(GLFixture_Pixel(120, 120), 0xFF00FF00u);
    EXPECT_EQ(GLFixture_Pixel(99, 120), 0xFF000000u); // the viewport's scissor keeps it inside
    Matrix after;
    Graphics_GetMatrix(MATRIX_WORLD, &after);
    // The comparison is byte for byte: the matrix must be put back exactly, not recomputed with
    // rounding.
    EXPECT_EQ(std::memcmp(&after, &world, sizeof world), 0);
    EXPECT_EQ(g_ShaderSelection.current, shader);
    EXPECT_EQ(GPUState_GetRenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(GPUState_GetRenderState(RS_ZWRITEENABLE), 0u);
    EXPECT_EQ(g_GPUState.depth, depth);

    // The selection holds a pointer to the shader, so it is reset before the shaders are freed.
    // The remaining lines undo the state set above for the tests that follow.
    F_ShaderReset();
    Shader_FreeAll();
    GPUState_SetRenderState(RS_ZWRITEENABLE, 1);
    Graphics_WorldIdentity();
    Graphics_SetViewport(0, 0, WIDTH, HEIGHT);
}

// An end without an open frame must not move the frame counter. A second begin inside an open
// frame must do nothing, and the scene calls work on that same frame, so one end closes it and
// counts it once.
TEST_F(GraphicsTest, FramesOpenOnceAndCloseOnlyWhenOpen)
{
    uint32_t ended = g_DebugOverlay.frameCounter;
    Graphics_EndFrame();
    EXPECT_EQ(g_DebugOverlay.frameCounter, ended);
    Graphics_BeginFrame();
    // The mark is there to be lost: a begin that started the frame again would drop it from the
    // timers.
    DebugOverlay_PushTimer(0xFFFFFFFFu, "mark");
    Graphics_BeginFrame();
    EXPECT_EQ(g_DebugOverlay.timerCount, 2) << "the second begin did not start the frame again";
    Quad(0, 0, 4, 4, 0xFFFFFFFFu);
    Quad(0, 0, 4, 4, 0xFF0000FFu);
    EXPECT_TRUE(Graphics_BeginScene());
    EXPECT_EQ(Graphics_EndScene(true), 1);
    EXPECT_EQ(g_DebugOverlay.frameCounter, ended + 1);
    // Each Quad flushes once, which gives two flushes; the batch count is back at zero once the
    // frame has ended.
    EXPECT_EQ(g_DebugOverlay.flushes, 2);
    EXPECT_EQ(g_Batch.batchesThisFrame, 0);
    EXPECT_TRUE(g_Graphics.framePresented);
}

// A frame ended while a change to a room waits is not presented (the next room's first frame is);
// the ending of the game, a restart or a load still shows the frame drawn.
TEST_F(GraphicsTest, AFrameIsPresentedUnlessARoomChangeWaits)
{
    const struct {
        int32_t pending;
        bool asked, presented;
    } cases[] = {
        {-1, true, true}, {0, true, false}, {3, true, false}, {-100, true, true}, {-200, true, true},
        {-300, true, true}, {-400, true, true}, {-1, false, false}, {2, false, false},
    };
    int32_t saved = g_PendingRoomChange;
    for (const auto& c : cases) {
        g_PendingRoomChange = c.pending;
        ASSERT_TRUE(Graphics_BeginScene());
        EXPECT_EQ(Graphics_EndScene(c.asked), 1);
        // The window's flag depends on the pending value alone: it is set for negative values even
        // when no present was asked for. A frame is presented when both agree, so the pair -1 and
        // not asked sets the flag but presents nothing.
        EXPECT_EQ(g_Window.presentFlag, c.pending < 0) << c.pending;
        EXPECT_EQ(g_Graphics.framePresented, c.presented) << c.pending << (c.asked ? " asked" : "");
    }
    // The pending change is global, so the old value goes back for whatever runs next.
    g_PendingRoomChange = saved;
}

// A whole frame in one call: the overlay counts one frame and the batch is drawn and left empty; a GL
// error is logged under its label once and then cleared.
TEST_F(GraphicsTest, AFrameAtOnceAndTheGLErrorCheck)
{
    uint32_t ended = g_DebugOverlay.frameCounter;
    // Opens, draws out and closes a frame within the call, so the scene flag must be clear
    // afterwards.
    EXPECT_TRUE(Graphics_FrameNow());
    EXPECT_EQ(g_DebugOverlay.frameCounter, ended + 1);
    EXPECT_FALSE(g_Graphics.inScene);
    EXPECT_TRUE(Graphics_ShadersSupported());

    glEnable(0xFFFF); // not a capability: GL_INVALID_ENUM
    testing::internal::CaptureStdout();
    Graphics_CheckGLError("probe");
    Graphics_CheckGLError("again");
    // Both checks run inside the capture. GL drops an error once it has been read, so the second
    // check finds none and its label never appears.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGL Error: probe  -  0x0500\n");
}

TEST_F(GraphicsTest, ScenesAreProfiledAsStartAndEndOfFrame)
{
    // The profiler has to be set up, enabled and inside a frame of its own before the scene calls,
    // otherwise they would record nothing.
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    ASSERT_TRUE(g_ProfilerActive);
    Graphics_BeginScene();
    Graphics_EndScene(false);
    int32_t sections = 0;
    // Walks the direct children of the root, node 0, along the sibling links until a negative
    // index ends the chain. Each child whose key is the start or the end section adds one.
    for (int32_t n = g_Profiler.nodes[0].firstChild; n >= 0; n = g_Profiler.nodes[n].nextSibling)
        sections += g_Profiler.nodes[n].key == Profiler_Key(PROFILER_KIND_SECTION, PROFILER_SECTION_START_FRAME)
                    || g_Profiler.nodes[n].key == Profiler_Key(PROFILER_KIND_SECTION, PROFILER_SECTION_END_FRAME);
    EXPECT_EQ(sections, 2);
    // Being back at the root shows that both sections were closed again.
    EXPECT_EQ(g_Profiler.currentNode, 0);
    Profiler_EndFrame();
    Profiler_SetEnabled(false);
    Profiler_Free();
}

// Losing the context sets a program to -1 while its manager entry stays. Restoring must link the
// programs into those same entries: an unchanged count and unchanged default ids show that none
// was added under a new index, so ids held elsewhere remain valid.
TEST_F(GraphicsTest, LostContextRelinksEveryProgramUnderItsIndex)
{
    Quad(10, 10, 50, 50, 0xFF00FFFFu);
    uint32_t before = GLFixture_Pixel(30, 30);
    EXPECT_EQ(before, 0xFF00FFFFu);
    DefaultShaderIds ids = g_DefaultShaders;
    int32_t count = g_ShaderManager.count;
    Graphics_LoseContext();
    EXPECT_EQ(ShaderManager_Get(ids.textured[0])->program, -1);
    Graphics_RestoreContext();
    EXPECT_EQ(g_ShaderManager.count, count);
    EXPECT_EQ(std::memcmp(&ids, &g_DefaultShaders, sizeof ids), 0);
    EXPECT_TRUE(AllDefaultProgramsExist());
    // The target is cleared to black first, so that the yellow read back must come from the
    // relinked programs and not from the earlier quad.
    Graphics_Clear(0xFF000000u, 0, CLEAR_COLOUR, 1.0f);
    Quad(10, 10, 50, 50, 0xFF00FFFFu);
    EXPECT_EQ(GLFixture_Pixel(30, 30), before);
}
