// Graphics start-up, the capability probe, frames, viewport and scissor, clearing, context loss and
// shutdown over the GL context of the game window.
#include "gpu/graphics.h"

// Before GLX, which would bring in gl.h without the prototypes past 1.1.
#include "gpu/gl_api.h"

#include <GL/glx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "data/ds_native.h"
#include "gpu/default_shaders.h"
#include "gpu/gl_info.h"
#include "gpu/texture_page.h"
#include "gpu/render_target.h"
#include "gpu/shader_manager.h"
#include "gpu/vertex_buffer.h"
#include "gpu/window_size.h"
#include "script/profiler.h"

// The header's option bits read at start-up.
static constexpr uint32_t OPTION_INTERPOLATE = 0x8;
// Tested against the same start-up flags word as the constant above: flags of 0x18 turn on both
// interpolation and aspect keeping, and 0x10 turns on aspect keeping alone.
static constexpr uint32_t OPTION_KEEP_ASPECT = 0x10;

int32_t g_ApplicationSurface = -1;
GraphicsState g_Graphics;
int32_t g_WindowWidth, g_WindowHeight;
int32_t g_ClientWidth, g_ClientHeight;
// Zero until something sets them. Graphics_SetBackBufferSize and GR_D3D_Init take a size of 0 or
// less as unknown and then do not limit the back buffer by it.
int32_t g_DisplayWidth, g_DisplayHeight;

static bool s_SoftwareClear;

// The values are positional, so their order must follow the fields of GraphicsCaps. Buffer
// objects, non-power-of-two textures, 24-bit depth and packed depth/stencil start as true, so for
// those the probe's tests decide only whether a log line appears. Separate 8-bit stencil and
// anisotropy start as false and have to be found.
static const GraphicsCaps CAPS_START = {true, true, true, true, false, true, true, 4.0f, false, 1, 0.0f};

// A plain substring search: a word also matches inside a longer extension name. A null text counts
// as containing nothing, so callers may pass a failed glGetString result straight in.
static bool Graphics_Has(const char* text, const char* word)
{
    return text != nullptr && std::strstr(text, word) != nullptr;
}

// Needs no GL context itself: it works on the texts it is given and leaves the one driver test to
// the callback. The output is overwritten first, so nothing from an earlier probe survives.
void Graphics_ProbeStrings(const char* version, const char* extensions, GraphicsCaps* caps,
    void (*tryAnisotropy)(GraphicsCaps* caps))
{
    *caps = CAPS_START;
    // Only the two ES texts change these. A desktop version string leaves both at 0, which gives
    // versionClass 0 and skips the tests that need a major version.
    int32_t major = 0, minor = 0;
    if (Graphics_Has(version, "OpenGL ES-CM 1.1"))
        major = 1, minor = 1;
    else if (Graphics_Has(version, "OpenGL ES 2.0"))
        major = 2, minor = 0;
    // For "OpenGL ES-CM 1.1" this is 1 + 1 / 10 = 1.1, and for "OpenGL ES 2.0" it is 2 + 0 / 10 =
    // 2.0.
    caps->versionClass = major == 0 ? 0.0f : float(major) + float(minor) / 10.0f;
    if (major == 2 || (major == 1 && minor >= 1)) {
        caps->bufferObjects = true;
        g_pLogConsole->Output("OpenGL: VBOs supported\n");
    }
    if (major == 2) {
        caps->nonPowerOfTwo = true;
        g_pLogConsole->Output("OpenGL: Non-power-of-two textures supported\n");
    }
    g_pLogConsole->Output("Extensions:\n%s\n", extensions != nullptr ? extensions : "");
    if (Graphics_Has(extensions, "GL_OES_depth24")) {
        caps->depth24 = true;
        g_pLogConsole->Output("OpenGL: 24bit depth supported\n");
    }
    if (Graphics_Has(extensions, "GL_OES_packed_depth_stencil")) {
        caps->packedDepthStencil = true;
        g_pLogConsole->Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    if (Graphics_Has(extensions, "GL_OES_stencil8")) {
        caps->separateStencil8 = true;
        g_pLogConsole->Output("OpenGL: seperate 8bit stencil supported\n");
    }
    // Of the versions recognised above, only ES 2.0 gets here. ES 1.1 has minor 1, and a desktop
    // string has major 0, so both keep the starting bias of 4.
    if (major > 1 || (major == 1 && minor > 3))
        caps->maxMipBias = 16.0f;
    if (Graphics_Has(extensions, "GL_EXT_texture_filter_anisotropic"))
        tryAnisotropy(caps);
    if (Graphics_Has(extensions, "GL_OES_texture_npot")) {
        caps->nonPowerOfTwo = true;
        g_pLogConsole->Output("OpenGL: Non-power-of-two textures supported (through extension)\n");
    }
}

// Anisotropic filtering counts as supported when the bound texture takes the parameter without an error.
static void Graphics_TryAnisotropy(GraphicsCaps* caps)
{
    // Errors left by earlier calls have to be drained first, or the check after glTexParameterf
    // would blame them on the anisotropy parameter and report the filter as missing.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    if (glGetError() != GL_NO_ERROR)
        return;
    // Preset to 1 so that a failed query, which leaves the variable untouched, still gives a
    // usable limit.
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    caps->anisotropic = true;
    caps->maxAnisotropy = int32_t(largest);
    g_pLogConsole->Output("Anisotropic filtering supported, max aniso %d\n", caps->maxAnisotropy);
}

// The probe on the current context: texts, limits, and the capabilities they list.
static void Graphics_ProbeGL()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    g_pLogConsole->Output("OpenGL: version string %s\n", version != nullptr ? version : "");
    g_pLogConsole->Output("OpenGL: vendor string %s\n", vendor != nullptr ? vendor : "");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Falls back to 1024 when the driver gives no positive limit; Graphics_GetGLInfo reports the
    // same fallback.
    GLTexture_SetMaxSize(maxSize > 0 ? maxSize : 1024);
    const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    if (glsl == nullptr) {
        g_pLogConsole->Output("Error finding GLSL version, using 0\n");
        glsl = "0";
    }
    g_pLogConsole->Output("OpenGL GLSL: version string %s\n", glsl);
    // "4.6.0 ..." parses as 4 and 6. Both numbers must be read before the version is passed on; an
    // ES string starts with letters, so nothing matches and GL_SetVersion is not called.
    int major = 2, minor = 0;
    if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2)
        GL_SetVersion(major, minor);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GraphicsCaps& caps = g_Graphics.caps;
    Graphics_ProbeStrings(version, extensions, &caps, Graphics_TryAnisotropy);
    g_Graphics.lodBiasSupported = caps.lodBias;
    // Here 0 means no anisotropic filtering, while caps.maxAnisotropy stays at 1 in that case.
    g_Graphics.maxAnisotropy = caps.anisotropic ? float(caps.maxAnisotropy) : 0.0f;
}

// The window layer makes the screen at the back-buffer size on the window's current context.
static bool Graphics_CreateScreen(unsigned long window)
{
    if (window == 0 || glXGetCurrentContext() == nullptr)
        return false;
    return Window_CreateScreen(g_Graphics.backBufferWidth, g_Graphics.backBufferHeight);
}

// Sets ready before anything else and leaves it set when the screen cannot be made, so the clear
// and viewport calls that GR_D3D_Init makes afterwards are not skipped. That failure does skip the
// interpolation and aspect options, the texture rebinding and the shader creation below it.
static bool Graphics_InitGL(unsigned long window, uint32_t flags)
{
    g_Graphics.ready = true;
    glDepthRange(0.0, 1.0);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    // Fragments at the same depth as what is already there pass, so later drawing at an equal
    // depth covers earlier drawing.
    glDepthFunc(GL_LEQUAL);
    Graphics_ProbeGL();
    if (!Graphics_CreateScreen(window))
        return false;
    GPUState_SetInterpolation((flags & OPTION_INTERPOLATE) != 0);
    g_Graphics.keepAspect = (flags & OPTION_KEEP_ASPECT) != 0;
    GLTexture_RebindAll();
    ShaderManager_Restore();
    DefaultShaders_Create();
    return true;
}

bool GR_D3D_Init(unsigned long window, int32_t width, int32_t height, uint32_t infoFlags)
{
    if (glXGetCurrentContext() == nullptr)
        return false; // no GL at all: nothing below could run
    GLTexture_ForgetGL();
    ShaderManager_ForgetBound();
    // Built aside and assigned whole, so every field not named here returns to zero, including
    // ready, inScene and the viewport copies. The page index needs its own value because 0 is a
    // possible page.
    GraphicsState fresh{};
    fresh.whitePage = -1;
    fresh.width = width;
    fresh.height = height;
    fresh.infoFlags = infoFlags;
    // The smaller of window and display, side by side: a 1280-wide window on a 1024-wide display
    // gets a back buffer 1024 wide. With an unknown display size the window size is used.
    fresh.backBufferWidth = width < g_DisplayWidth || g_DisplayWidth <= 0 ? width : g_DisplayWidth;
    fresh.backBufferHeight = height < g_DisplayHeight || g_DisplayHeight <= 0 ? height : g_DisplayHeight;
    g_Graphics = fresh;
    RenderTarget_Reset();
    GLState_Reset();
    Transform_Reset();
    GPUState_Init();
    Graphics_ResetBatch();
    Graphics_DisableAllAttribArrays();
    bool screen = Graphics_InitGL(window, infoFlags);
    Graphics_WorldIdentity();
    Texture_FreeAll();
    // The pages have just been freed in bulk, so the white page is simply forgotten here;
    // Graphics_FreeWhiteTexture would free an index that no longer stands for it. It is made again
    // at the end of this function.
    g_Graphics.whitePage = -1;
    g_Graphics.whiteTexture = nullptr;
    GPUState_Reset();
    GPUState_ApplyDefaults();
    // 7 contains both ClearFlags bits; its third bit is not tested by Graphics_Clear.
    Graphics_Clear(0, 0, 7, 1.0f);
    Graphics_Flush();
    Graphics_SetViewport(0, 0, width, height);
    Graphics_SetViewArea(0.0f, 0.0f, float(width), float(height), 0.0f);
    DebugOverlay_Init();
    g_RenderTargets.currentWidth = width;
    g_RenderTargets.currentHeight = height;
    if (GLTexture_White() == nullptr)
        GLTexture_CreateWhite(); // the default texture that draws without a texture sample
    if (g_Graphics.whiteTexture == nullptr)
        Graphics_CreateWhiteTexture();
    return screen;
}

// Keeps both the page index and the page's GL texture. If no page can be looked up the pointer
// stays null, which GR_D3D_Init takes as the sign that the texture still has to be made.
void Graphics_CreateWhiteTexture()
{
    static const uint8_t WHITE[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    g_Graphics.whitePage = Texture_CreateFromData(1, 1, WHITE, 4);
    const TexturePage* page = Texture_Get(g_Graphics.whitePage);
    g_Graphics.whiteTexture = page != nullptr ? page->texture : nullptr;
}

void Graphics_FreeWhiteTexture()
{
    Texture_Free(g_Graphics.whitePage);
    g_Graphics.whitePage = -1;
    g_Graphics.whiteTexture = nullptr;
}

// Takes a top-left origin and turns it into GL's bottom-left one when flipSign is positive. The
// scissor is given the same box, so drawing and clearing stay inside the viewport. Batched drawing
// is not flushed here; Graphics_SetViewport does that first.
void GL_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h)
{
    int32_t mirror[4] = {x, y, w, h};
    std::memcpy(g_Graphics.glViewport, mirror, sizeof mirror);
    // The flip needs the height of whatever is being drawn to: the bound render target, or the
    // window without one. With height 720, y 100 and h 200, the GL y is 720 - (100 + 200) = 420.
    int32_t targetHeight = g_RenderTargets.currentFramebuffer > 0 ? g_RenderTargets.currentHeight : g_Graphics.height;
    // Ports come from game files and saves: the flipped place is summed wide and held in range.
    int64_t flipped = int64_t(targetHeight) - (int64_t(y) + h);
    int32_t flippedY = g_Transform.flipSign > 0.0f ? int32_t(std::clamp<int64_t>(flipped, INT32_MIN, INT32_MAX)) : y;
    int32_t box[4] = {x, flippedY, w, h};
    std::memcpy(g_Graphics.viewport, box, sizeof box);
    std::memcpy(g_Graphics.scissor, box, sizeof box);
    glEnable(GL_SCISSOR_TEST);
    glViewport(x, flippedY, w, h);
    glScissor(x, flippedY, w, h);
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_Graphics.ready)
        return;
    // Geometry already queued belongs to the old viewport and must be drawn before it changes.
    Graphics_Flush();
    int32_t box[4] = {x, y, w, h};
    std::memcpy(g_Graphics.userViewport, box, sizeof box);
    GL_SetViewport(x, y, w, h);
}

void Graphics_SetBackBufferSize(int32_t w, int32_t h)
{
    if (g_DisplayWidth > 0 && w > g_DisplayWidth)
        w = g_DisplayWidth;
    if (g_DisplayHeight > 0 && h > g_DisplayHeight)
        h = g_DisplayHeight;
    // An unchanged size returns before the viewport is touched, so a custom viewport survives the
    // call. The comparison comes after the limiting, so asking for more than the display twice
    // also ends here.
    if (w == g_Graphics.backBufferWidth && h == g_Graphics.backBufferHeight)
        return;
    g_Graphics.backBufferWidth = w;
    g_Graphics.backBufferHeight = h;
    // Before start-up only the size is recorded, as there is no viewport to set yet.
    if (!g_Graphics.ready)
        return;
    Graphics_Flush();
    Graphics_SetViewport(0, 0, w, h);
    Graphics_SetViewArea(0.0f, 0.0f, float(w), float(h), 0.0f);
}

void Graphics_GetBackBufferSize(int32_t* w, int32_t* h)
{
    *w = g_Graphics.backBufferWidth;
    *h = g_Graphics.backBufferHeight;
}

void Graphics_SetSoftwareClear(bool on)
{
    s_SoftwareClear = on;
}

bool Graphics_GetSoftwareClear()
{
    return s_SoftwareClear;
}

// Clearing by drawing: a strip over the whole clip space with the depth and colour to clear to.
static void Graphics_ClearByDrawing(uint32_t colour, uint32_t flags, float depth)
{
    // Copied by value because the identity matrices set below replace the current ones. With all
    // three at identity, the corner coordinates from -1 to 1 are already clip-space positions and
    // cover the whole viewport.
    Matrix saved[MATRIX_COUNT];
    for (int32_t i = 0; i < MATRIX_COUNT; i++)
        saved[i] = g_Transform.matrices[i];
    GPUState_Push();
    Shader* shader = g_ShaderSelection.current;
    Shader_SetPending(nullptr);
    Shader_Apply();
    GPUState_SetRenderState(RS_ZENABLE, 0);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    GPUState_SetRenderState(RS_ALPHATESTENABLE, 0);
    GPUState_SetRenderState(RS_LIGHTING, 0);
    GPUState_SetRenderState(RS_CULLMODE, 0);
    // 15 lets all four channels through and 0 none, so a clear without CLEAR_COLOUR leaves the
    // picture as it is.
    GPUState_SetRenderState(RS_COLORWRITEENABLE, (flags & CLEAR_COLOUR) ? 15 : 0);
    GPUState_SetRenderState(RS_ZWRITEENABLE, (flags & CLEAR_DEPTH_STENCIL) ? 1 : 0);
    Matrix identity;
    Matrix_Identity(&identity);
    Graphics_SetMatrices(&identity, &identity, &identity);
    struct ColourVertex {
        float x, y, z;
        uint32_t colour;
    };
    auto* v = static_cast<ColourVertex*>(Graphics_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_LAYOUT_COLOUR, 4));
    // Without vertices nothing is drawn, but the restoring steps below still have to run.
    if (v != nullptr) {
        v[0] = ColourVertex{-1.0f, -1.0f, depth, colour};
        v[1] = ColourVertex{-1.0f, 1.0f, depth, colour};
        v[2] = ColourVertex{1.0f, -1.0f, depth, colour};
        v[3] = ColourVertex{1.0f, 1.0f, depth, colour};
    }
    // The strip must be drawn while the temporary states and matrices are in force. Restoring them
    // first would draw it with the caller's own.
    Graphics_Flush();
    GPUState_Pop();
    Graphics_SetMatrices(&saved[MATRIX_WORLD], &saved[MATRIX_VIEW], &saved[MATRIX_PROJECTION]);
    Shader_SetPending(shader);
    Shader_Apply();
}

// Does nothing when no flag is set or the back end is not ready. Queued drawing is flushed first,
// or it would land on top of the cleared picture.
void Graphics_Clear(uint32_t colour, int32_t stencil, uint32_t flags, float depth)
{
    if (flags == 0 || !g_Graphics.ready)
        return;
    Graphics_Flush();
    if (s_SoftwareClear)
        return Graphics_ClearByDrawing(colour, flags, depth);
    // glClear obeys the colour, depth and stencil write masks, so they are opened for the clear
    // and the caller's states are put back by the pop at the end.
    GPUState_Push();
    GPUState_SetRenderState(RS_COLORWRITEENABLE, 15);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
    GPUState_SetRenderState(RS_STENCILWRITEMASK, 0xFFFFFFFFu);
    GPUState_SetRenderState(RS_ZWRITEENABLE, 1);
    GPUState_SetRenderState(RS_STENCILENABLE, 1);
    GLbitfield mask = 0;
    if (flags & CLEAR_COLOUR) {
        g_Graphics.lastClearColour = colour;
        // The lowest byte is red and the highest alpha: 0xFF0000FF clears to red 1, green 0, blue
        // 0, alpha 1.
        glClearColor(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
            float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_DEPTH_STENCIL) {
        glClearDepth(1.0);
        glClearStencil(stencil);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    // The setters above only request values; this sends them, so the opened masks are in force
    // when glClear runs.
    GPUState_Flush();
    DebugOverlay_PushTimer(0xFF808080u, "Clear");
    int32_t tw = g_RenderTargets.currentFramebuffer > 0 ? g_RenderTargets.currentWidth : g_Graphics.width;
    int32_t th = g_RenderTargets.currentFramebuffer > 0 ? g_RenderTargets.currentHeight : g_Graphics.height;
    // The copy from before the y flip, so an origin of 0, 0 means the top-left corner whichever
    // way the target is flipped.
    const int32_t* v = g_Graphics.glViewport;
    bool whole = v[0] == 0 && v[1] == 0 && (v[2] == tw || v[3] == tw) && (v[2] == th || v[3] == th);
    // glClear is also cut to the scissor box, which follows the viewport. It is lifted only when
    // the viewport spans the target; a smaller viewport clears just its own rectangle. It is
    // switched back on straight after, since the rest of the code relies on it being enabled.
    if (whole)
        glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    if (whole)
        glEnable(GL_SCISSOR_TEST);
    DebugOverlay_PopTimer();
    GPUState_Pop();
}

void Graphics_ClearDepth3D()
{
    // 6 includes CLEAR_DEPTH_STENCIL but not CLEAR_COLOUR, so the picture is kept while depth and
    // stencil are reset.
    if (Graphics_3DMode())
        Graphics_Clear(0, 0, 6, 1.0f);
}

void Graphics_BeginFrame()
{
    // While a frame is open further calls return here, so the batch count and the overlay's timers
    // are not restarted halfway through.
    if (g_Graphics.inScene || !g_Graphics.ready)
        return;
    g_Graphics.inScene = true;
    g_Batch.batchesThisFrame = 0;
    DebugOverlay_BeginFrame();
    GLTexture_BindWhite();
}

bool Graphics_Present()
{
    return true;
}

// Every driver this back end runs on draws through shaders.
bool Graphics_ShadersSupported()
{
    return true;
}

// Reading the error also clears it, so it is logged once. It may stem from any GL call since the
// last read, not just the one the label names.
void Graphics_CheckGLError(const char* label)
{
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        g_pLogConsole->Output("OpenGL Error: %s  -  0x%04X\n", label, unsigned(error));
}

// False only when the back end is not ready. A frame that is already open still gives true,
// although Graphics_BeginFrame then does nothing.
bool Graphics_BeginScene()
{
    if (!g_Graphics.ready)
        return false;
    if (g_ProfilerActive)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_START_FRAME);
    Graphics_BeginFrame();
    if (g_ProfilerActive)
        Profiler_End();
    return true;
}

// Frees the white page, the surfaces and the vertex buffers' GL objects. Shader programs, the
// batch and the remaining GL side are left to Graphics_ShutdownGL.
void Graphics_Shutdown()
{
    Graphics_FreeWhiteTexture();
    Surface_FreeAll();
    VertexBuffer_ReleaseAllGL();
}

void Graphics_FreeShaderPrograms()
{
    Graphics_ResetDefaultShaderIds();
    ShaderManager_Shutdown();
}

// Flushes first, while the textures and programs that queued drawing needs still exist. The page
// table is kept and only the GL side of its textures is released, so Graphics_RestoreContext can
// bring them back.
void Graphics_LoseContext()
{
    Graphics_Flush();
    ShaderManager_ReleaseGL();
    GLTexture_ResetStages();
    for (int32_t i = 0; i < g_TexturePages.count; i++)
        if (Texture_GetGLTexture(i) != nullptr)
            GLTexture_ReleaseGL(Texture_GetGLTexture(i));
}

// Repeats the last three steps of Graphics_InitGL. It does not set the viewport or the render
// states.
void Graphics_RestoreContext()
{
    GLTexture_RebindAll();
    ShaderManager_Restore();
    DefaultShaders_Create();
}

// The order matters: Graphics_LoseContext flushes the batch, so it runs before Graphics_FreeBatch.
// It is skipped if start-up never got as far as setting ready.
void Graphics_ShutdownGL()
{
    Window_ReleaseScreen();
    OverlayRecord_FreeTexture();
    if (g_Graphics.ready)
        Graphics_LoseContext();
    Graphics_FreeShaderPrograms();
    Graphics_FreeBatch();
    GLTexture_FreeWhite();
    GLTexture_ResetStages();
    // Unwinds pushes that were never matched, so the state stack ends empty.
    while (g_GPUState.depth > 0)
        GPUState_Pop();
    // From here on Graphics_Clear, Graphics_SetViewport and Graphics_BeginScene return without
    // touching GL.
    g_Graphics.ready = false;
    g_Graphics.inScene = false;
}

void Graphics_GetGLInfo(int32_t map)
{
    const struct {
        const char* key;
        GLenum name;
    } texts[] = {{"GL_VERSION", GL_VERSION}, {"GL_VENDOR", GL_VENDOR}, {"GL_RENDERER", GL_RENDERER},
        {"GL_EXTENSIONS", GL_EXTENSIONS}};
    for (const auto& t : texts) {
        const char* text = reinterpret_cast<const char*>(glGetString(t.name));
        // A text the driver does not supply is stored as an empty string, so the map has all four
        // keys in any case.
        DsMap_AddString(map, t.key, text ? text : "");
    }
    const char* glsl =
        Graphics_ShadersSupported() ? reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)) : nullptr;
    DsMap_AddString(map, "GL_SHADING_LANGUAGE_VERSION", glsl ? glsl : "0");
    // The string queries above may have raised errors. They are drained so that the check below
    // judges only the size query.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    DsMap_AddInt(map, "GL_MAX_TEXTURE_SIZE", glGetError() == GL_NO_ERROR && size > 0 ? size : 1024);
}

int32_t Graphics_GetColourDepth()
{
    // A fixed answer, not read from the display; the frequency below is fixed in the same way.
    return 32;
}

int32_t Graphics_GetFrequency()
{
    return 60;
}

// Display modes are never switched on this platform: every mode counts as set.
bool Graphics_SetDisplayMode(int32_t, int32_t, int32_t, int32_t)
{
    return true;
}
