// The graphics back end's face: start-up on the window's context, frames, viewport and clearing,
// context loss and shutdown, and the render state, transforms and batch it is built from.
#pragma once
#include <cstdint>

#include "gpu/batch.h"
#include "gpu/gpu_state.h"
#include "gpu/transform.h"

struct GLTexture;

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
