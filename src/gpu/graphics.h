// The graphics back end's face: start-up on the window's context, frames, viewport and clearing,
// context loss and shutdown; the render and sampler state and its GL side; shaders, surfaces and reading
// pixels back; and the debug overlay's record that the frame fills. Drawing goes through gpu/batch.h.
#pragma once
#include <cstdint>

#include "gpu/batch.h"

class IBuffer;
struct GLTexture;
class TBitmap;
class CBitmap32;

// The render-state block: requested and applied values of 36 render states and 8 × 10 sampler states,
// dirty masks, the 32-entry state stack, and the module's switches.
constexpr int32_t RENDER_STATE_COUNT = 36;
constexpr int32_t SAMPLER_STAGE_COUNT = 8;
constexpr int32_t SAMPLER_STATE_COUNT = 10;
constexpr int32_t SAMPLER_ENTRY_COUNT = SAMPLER_STAGE_COUNT * SAMPLER_STATE_COUNT;
constexpr int32_t GPU_STATE_STACK_SIZE = 32;

enum RenderStateIndex : int32_t {
    RS_ZENABLE = 1,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGTABLEMODE = 16,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_LIGHTING = 21,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
};

enum SamplerStateIndex : int32_t {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISO = 8,
    SS_MIPENABLE = 9,
};

struct GPUStateEntry {
    uint32_t render[RENDER_STATE_COUNT];
    uint32_t sampler[SAMPLER_ENTRY_COUNT];
};

struct GPUState {
    uint64_t renderDirty;
    uint64_t samplerDirty[2];
    uint32_t appliedRender[RENDER_STATE_COUNT];
    uint32_t appliedSampler[SAMPLER_ENTRY_COUNT];
    GPUStateEntry requested;
    uint64_t pending;
    GPUStateEntry stack[GPU_STATE_STACK_SIZE];
    int32_t depth;
};

extern GPUState g_GPUState;

void GPUState_Reset();
void GPUState_Init();
void GPUState_SetRenderState(int32_t index, uint32_t value);
uint32_t GPUState_GetRenderState(int32_t index);
uint32_t GPUState_GetAppliedRenderState(int32_t index);
void GPUState_SetSamplerState(int32_t stage, int32_t state, uint32_t value);
uint32_t GPUState_GetSamplerState(int32_t stage, int32_t state);
uint32_t GPUState_GetAppliedSamplerState(int32_t stage, int32_t state);
void GPUState_Push();
void GPUState_Pop();
void GPUState_Flush();
void GPUState_ReapplyAll();
// The requested render states 1..35 as little-endian words; returns 35.
int32_t GPUState_WriteToBuffer(IBuffer* buffer);
void GPUState_SetBlendFactors(uint32_t source, uint32_t destination);
void GPUState_SetBlendMode(int32_t mode);
void GPUState_SetZEnable(bool on);
void GPUState_SetPerspective(bool on);
bool GPUState_GetPerspective();
void GPUState_SetLighting(bool on);
void GPUState_SetFog(bool enabled, uint32_t colour, int32_t start, int32_t end);
void GPUState_ApplyFogRange();
void GPUState_SetTexFilterAll(bool on);
void GPUState_SetTexFilter(int32_t stage, bool on);
void GPUState_SetTexRepeatAll(bool on);
void GPUState_SetTexRepeat(int32_t stage, bool on);
// The stored switches of stage 0, and of any stage (out of range: no repeat, filtered).
bool GPUState_GetTexRepeat();
bool GPUState_GetTexFilter();
bool GPUState_GetTexRepeatStage(int32_t stage);
bool GPUState_GetTexFilterStage(int32_t stage);
void GPUState_SetColourWriteEnable(bool r, bool g, bool b, bool a);
void GPUState_SetCulling(bool on);
void GPUState_SetZWriteEnable(bool on);
void GPUState_SetAlphaTestEnable(bool on);
bool GPUState_GetAlphaTestEnable();
void GPUState_SetAlphaTestRef(uint32_t ref);
uint32_t GPUState_GetAlphaTestRef();
void GPUState_SetAlphaTestFunc(uint32_t func);
uint32_t GPUState_GetAlphaTestFunc();
void GPUState_SetState3Switch(bool on);
// The start-up state: blending, depth test, fog, the default texture, filtering, repeat, all sent.
void GPUState_ApplyDefaults();
// The texture-interpolation option of the graphics start-up, used by GPUState_ApplyDefaults.
void GPUState_SetInterpolation(bool on);

// The driver's capabilities as the probe found them.
struct GraphicsCaps {
    bool bufferObjects;
    bool nonPowerOfTwo;
    bool depth24;
    bool packedDepthStencil;
    bool separateStencil8;
    bool lodBias;
    bool lodRange;
    float maxMipBias;
    bool anisotropic;
    int32_t maxAnisotropy;
    float versionClass;     // 1.1 or 2.0 for OpenGL ES strings, 0 otherwise
};

struct GraphicsState {
    bool ready;            // the GL set-up has run
    bool inScene;          // a frame is open
    bool framePresented;   // the last scene ended with presentation
    int32_t width;         // the window size drawing starts with
    int32_t height;
    int32_t backBufferWidth, backBufferHeight;
    uint32_t infoFlags;
    int32_t stateDepth;    // entries on the render-state stack
    int32_t userViewport[4]; // as given to Graphics_SetViewport, top-left origin
    int32_t viewport[4];   // as sent to glViewport
    int32_t scissor[4];    // as sent to glScissor
    int32_t glViewport[4]; // the GL viewport mirror, before the y flip
    bool lodBiasSupported;
    float maxAnisotropy;   // 0 without anisotropic filtering
    bool keepAspect;
    uint32_t lastClearColour;
    int32_t whitePage;     // texture page of the 1 × 1 white texture, -1 none
    GLTexture* whiteTexture;
    bool vsync;
    int64_t lastSwapMicros;
    GraphicsCaps caps;
};

extern GraphicsState g_Graphics;

enum ClearFlags : uint32_t { CLEAR_COLOUR = 1, CLEAR_DEPTH_STENCIL = 2 };

// The capability switches from the driver's version and extension texts, with their log lines; the
// anisotropic filter, when listed, is tried on the driver by tryAnisotropy in its place among them.
void Graphics_ProbeStrings(const char* version, const char* extensions, GraphicsCaps* caps,
    void (*tryAnisotropy)(GraphicsCaps* caps));
// Starts the back end on the current GL context; false when the screen cannot be made (the remaining
// steps still run).
bool GR_D3D_Init(unsigned long window, int32_t width, int32_t height, uint32_t infoFlags);
bool Graphics_BeginScene();
void Graphics_BeginFrame();
bool Graphics_Present();
// Always true: drawing goes through shaders.
bool Graphics_ShadersSupported();
// Logs the pending GL error, if any, under the label.
void Graphics_CheckGLError(const char* label);
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GL_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void Graphics_SetBackBufferSize(int32_t width, int32_t height);
void Graphics_GetBackBufferSize(int32_t* width, int32_t* height);
void Graphics_Clear(uint32_t colour, int32_t stencil, uint32_t flags, float depth);
void Graphics_ClearDepth3D();
// The "-software" option: clears by drawing a quad.
void Graphics_SetSoftwareClear(bool on);
bool Graphics_GetSoftwareClear();
void Graphics_Shutdown();
void Graphics_ShutdownGL();
void Graphics_LoseContext();
void Graphics_RestoreContext();
void Graphics_FreeShaderPrograms();
void Graphics_CreateWhiteTexture();
void Graphics_FreeWhiteTexture();
int32_t Graphics_GetColourDepth();
int32_t Graphics_GetFrequency();
bool Graphics_SetDisplayMode(int32_t width, int32_t height, int32_t depth, int32_t frequency);
// The application surface's id; -1 while there is none.
extern int32_t g_ApplicationSurface;

// The GL side of the render-state block: the encodings of state values, the mirror of values that
// combine into one GL call or that the built-in shaders read, and the calls that send one state.
struct GLStateMirror {
    uint32_t blend[4];      // GL factors: colour source, colour destination, alpha source, alpha destination
    uint32_t stencilOp[3];  // GL operations: fail, depth fail, pass
    uint32_t stencilFunc;   // GL compare function
    int32_t stencilRef;
    uint32_t stencilMask;
    bool alphaTest;
    uint32_t alphaRef;
    bool fog;
    float fogColour[4];
    float fogStart, fogEnd;
    bool lighting;
    uint32_t cullMode;
    uint32_t sampler[8][9]; // sampler states 0..8 of each stage as last sent
    int32_t samplerGeneration;
};

// The GL calls this layer made, for tests and the debug overlay.
struct GLStateCalls {
    int64_t render[36];     // GL calls made for each render state
    int64_t samplerStates;  // sampler states sent
    int64_t activeTexture;  // glActiveTexture calls
};

extern GLStateMirror g_GLMirror;
extern GLStateCalls g_GLStateCalls;

void GL_ApplyRenderState(int32_t index, uint32_t value);
void GL_ApplySamplerState(int32_t stage, int32_t state, uint32_t value);
uint32_t GL_BlendFactor(uint32_t value);
uint32_t GL_BlendFactorAlpha(uint32_t value);
uint32_t GL_CompareFunc(uint32_t value);
uint32_t GL_StencilOp(uint32_t value);
// GL_CCW or GL_CW for cull modes 1 and 2 by the render-target flip sign; -1 for other modes.
int32_t GL_FrontFace(uint32_t mode);
uint32_t GL_FilterMode(bool on);
// Forgets the mirror; the GL state is re-sent by the next full flush.
void GLState_Reset();

// Shader resources: the table the "SHDR" chunk fills, compiling each through the shader manager,
// selection of the current shader and the uniform setters of the shader builtins.
struct Shader {
    int32_t index;
    const char* name;
    int32_t type;
    const char* sources[8];     // four (vertex, fragment) pairs; pair 2 is compiled
    const uint8_t* blobs[6];
    int32_t blobSizes[4];
    char* error;                // owned; null when compiled and linked
    int32_t attributeCount;
    const char** attributes;    // owned array of texts in the game data
    int32_t program;            // shader-manager index, -1 without a program
    int32_t baseStage;          // unit of "qm_BaseTexture"
    int32_t uMatrices, uLightsDirection, uLightsPosRange, uLightsColour, uAmbientColour, uLightingEnabled;
};

struct ShaderTable {
    Shader** shaders;
    int32_t count;
};

struct ShaderSelection {
    Shader* current;
    Shader* pending;
    bool dirty;
    int32_t baseStage;  // the stage the batch binds its texture to
};

extern ShaderTable g_Shaders;
extern ShaderSelection g_ShaderSelection;

bool Shader_Exists(int32_t index);
int32_t Shader_Find(const char* name);
const char* Shader_GetName(int32_t index);
Shader* Shader_Create(const char* name, uint32_t typeWord, const char* const sources[8], const uint8_t* const blobs[6],
    const int32_t blobSizes[4], int32_t attributeCount, const char* const* attributes);
bool Shader_Load(Shader* shader);
// Frees every record and empties the table; the selection forgets them.
void Shader_FreeAll();

void F_ShaderSet(int32_t index);
void F_ShaderReset();
void Shader_SetPending(Shader* shader);
void Shader_Apply();
// The five transform matrices into "qm_Matrices" of the current shader, when it has one.
void Shader_UploadMatrices();
void Shader_SelectProgram(Shader* shader);

int32_t Shader_GetUniform(Shader* shader, const char* name);
int32_t Shader_GetSamplerIndex(Shader* shader, const char* name);
bool Shader_SetUniformI(int32_t handle, int32_t n, float x, float y, float z, float w);
bool Shader_SetUniformF(int32_t handle, int32_t n, float x, float y, float z, float w);
bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values);
bool Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values);
bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices);

// Surfaces: render-target texture pages known by an id that is never reused, and the surface stack that
// saves and restores the target, viewport, view area and camera matrices around surface_set_target.
struct CSurface {
    int32_t id;
    int32_t texturePage; // -1 without one
    int32_t width, height;
};

struct SurfaceNode {
    SurfaceNode* previous;
    SurfaceNode* next;
    int32_t key;
    CSurface* record;
};

constexpr int32_t SURFACE_BUCKETS = 128;
constexpr int32_t SURFACE_STACK_SIZE = 17;
constexpr int32_t SURFACE_SLOTS = 4;

struct SurfaceStackEntry {
    int32_t viewport[4];
    float viewArea[5];
    Matrix view, projection;
    bool hasMatrices;       // saved from an active camera
    bool directProjection;
    int32_t savedTargets[SURFACE_SLOTS];
};

struct SurfaceState {
    SurfaceNode* heads[SURFACE_BUCKETS];
    SurfaceNode* tails[SURFACE_BUCKETS];
    int32_t count;
    int32_t nextId;
    int32_t targets[SURFACE_SLOTS]; // -1: none (slot 0: the window)
    bool depthBuffers;
    SurfaceStackEntry stack[SURFACE_STACK_SIZE];
    int32_t depth;
};

extern SurfaceState g_Surfaces;

// id negative: a new surface; otherwise the existing one gets a new texture. The id, or -1.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
// Surface_Create with the extra texture flag and the given format kind.
int32_t Surface_CreateExt(int32_t width, int32_t height, int32_t id, int32_t formatKind);
CSurface* Surface_Get(int32_t id);
bool Surface_Exists(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_GetTarget();
int32_t Surface_GetTargetExt(int32_t slot);
bool Surface_IsInUse(int32_t id);
bool Surface_SetTarget(int32_t slot, int32_t id);
bool Surface_ResetTarget();
bool Surface_ReleaseTexture(int32_t id);
// Leaves the surface as a target and frees its page; the record, page index and all, is returned as it was.
CSurface* Surface_DropTexture(int32_t id);
void Surface_Free(int32_t id, bool force);
// Frees every surface and its texture; the display reset and shutdown call it.
void Surface_FreeAll();
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, uint32_t colour, float x, float y, float xScale, float yScale, float angle, float alpha);
void Surface_DrawStretched(int32_t id, uint32_t colour, float x, float y, float w, float h, float alpha);
bool Surface_DrawPart(int32_t id, uint32_t colour, float left, float top, float w, float h, float x, float y,
    float xScale, float yScale, float alpha);
void Surface_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
    float w, float h, float x, float y, float xScale, float yScale, float angle, float alpha);
void Surface_DrawTiled(int32_t id, bool tileH, bool tileV, uint32_t colour, float x, float y, float xScale,
    float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);
// A new 32-bit bitmap of the region's RGBA pixels, top row first, that the caller deletes; pixels outside
// the surface are 0. Null for a missing surface, sides ≤ 0 or above the largest texture size.
TBitmap* Surface_CopyRegionToBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
// The region's RGBA pixels, top row first, in a new memory-manager block the caller frees; pixels outside
// the surface are 0. Null for a missing surface, sides ≤ 0 or above the largest texture size.
uint8_t* Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
// Draws the source rectangle into the destination at (x, y), replacing its pixels; false, drawing
// nothing, when either surface is missing or the destination cannot be made the target.
bool Surface_CopyPart(int32_t destination, float x, float y, int32_t source, float sourceX, float sourceY,
    float w, float h);

// Pixels travelling between OpenGL and memory: window and texture rectangles read back, blocks written into
// textures, regions of one texture drawn into a render target, and the framebuffer binding they share.

// A new RGBA buffer (memory manager, the caller frees it) of the window rectangle, top row first; null for
// sides ≤ 0 or above the largest texture size.
uint8_t* Graphics_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h);
// The window pixel as 0xAABBGGRR; 0 outside the window, without reading.
uint32_t Graphics_GetPixel(int32_t x, int32_t y);
// The window rectangle clipped to the visible area as a new 32-bit bitmap; null below 1 × 1.
CBitmap32* Graphics_ScreenToBitmap(int32_t x, int32_t y, int32_t w, int32_t h);
CBitmap32* Graphics_ScreenToBitmapAll();

// A new RGBA buffer of the texture rectangle in GL row order. A texture without a framebuffer whose GL texture
// is missing or smaller than its image (global scale) is read from its full-size image, the rectangle clipped
// to it and the rest zero; null for bad sizes or when there is neither image nor GL texture.
uint8_t* GLTexture_ReadPixels(GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The render target's rectangle in GL row order (top row first for a surface); null for bad sizes or
// without a framebuffer.
uint8_t* GLTexture_ReadTargetPixels(GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Writes w × h RGBA texels (row stride w × 4) at (x, y) of level 0, clipped to the texture.
void GLTexture_WritePixels(const uint8_t* data, GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Draws the source's w × h region at (sx, sy) into the target at (x, y); matrices, viewport and framebuffer
// are as they were afterwards.
void GLTexture_CopyRegion(GLTexture* target, int32_t x, int32_t y, GLTexture* source, int32_t sx, int32_t sy,
    int32_t w, int32_t h);

// Where the next framebuffer bind comes from, printed when that bind is asked for framebuffer −1.
void GL_SetFramebufferSource(const char* file, int32_t line);
void GL_BindFramebuffer(int32_t framebuffer);

// The debug overlay's record, which the graphics code sets up and fills while a frame is drawn (its stack
// of named, coloured timers, the texture changes, the glyph table and the font texture) and the overlay
// reads to draw it.
constexpr int32_t DEBUG_OVERLAY_MAX_TIMERS = 1024;
// The span of the bars across the whole back-buffer width: one frame at 15 frames a second.
constexpr float DEBUG_OVERLAY_BAR_SCALE = 66666.664f;
constexpr uint32_t DEBUG_OVERLAY_TOTAL_COLOUR = 0xFF000080u;
// The characters of the overlay font's sheet.
constexpr int32_t DEBUG_OVERLAY_FONT_FIRST = 32;
constexpr int32_t DEBUG_OVERLAY_FONT_LAST = 136;
// The text buffer of every formatted overlay text.
constexpr int32_t DEBUG_OVERLAY_TEXT_SIZE = 2048;

// The overlay flags (g_DebugOverlayFlags).
enum : uint32_t {
    OVERLAY_PANEL = 0x1,
    OVERLAY_BARS = 0x2,
    OVERLAY_MENU = 0x8,
    OVERLAY_AUDIO = 0x10,
    OVERLAY_SYNC_GROUP = 0x20,
};

struct DebugOverlayTimer {
    int64_t start; // microseconds of Timing_Time
    int64_t end;   // 0 while open
    uint32_t colour; // 0xAABBGGRR
    const char* label;
};

// The overlay font's glyph of a character: its rectangle on the 256 x 128 sheet.
struct DebugOverlayGlyph {
    uint8_t u, v, width, height;
};

struct DebugOverlayState {
    DebugOverlayTimer timers[DEBUG_OVERLAY_MAX_TIMERS];
    int32_t timerCount;
    int32_t open[DEBUG_OVERLAY_MAX_TIMERS]; // the stack of open timers, innermost last
    int32_t openCount;
    int32_t ignoredOpen; // pushes past the record limit not yet popped: their pops close nothing
    bool started;
    int64_t frameStart;
    float rate;          // frames a second of the last measured frame: fps_real
    float previousRate;  // the one before, shown on the rate line
    uint32_t frameCounter; // frames ended; the glyph cache stamps its cells with it
    int32_t textureChanges; // counted by the texture code during the frame
    int32_t flushes;        // batches drawn in the frame
    int32_t lineHeight;
    GLTexture* fontTexture;
    DebugOverlayGlyph glyphs[256];
    int32_t panelStep; // the tap sequences' positions
    int32_t menuStep;
};

extern DebugOverlayState g_DebugOverlay;

// At graphics start-up: no frame begun, no timers, the glyph table, and the font texture when the
// back end runs (made once).
void DebugOverlay_Init();
// Frees the font texture.
void OverlayRecord_FreeTexture();
// Clears the timers and opens "Total".
void DebugOverlay_BeginFrame();
// Opens a timer (beginning the frame when none has begun); ignored once 1,024 exist in the frame.
void DebugOverlay_PushTimer(uint32_t colour, const char* label);
// Closes the innermost open timer; the pop of a push that was ignored closes nothing.
void DebugOverlay_PopTimer();
