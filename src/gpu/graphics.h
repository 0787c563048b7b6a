// The graphics back end's face: start on the window's context, scenes, viewport, and the render state,
// transforms, textures and render targets it is built from.
#pragma once
#include <cstdint>

#include "gpu/gpu_state.h"
#include "gpu/transform.h"

struct GLTexture;

struct GraphicsState {
    bool ready;            // GR_D3D_Init succeeded
    bool inScene;
    bool framePresented;   // the last scene ended with presentation
    int32_t width;
    int32_t height;
    uint32_t infoFlags;
    int32_t stateDepth;    // entries on the render-state stack
    int32_t viewport[4];
    int32_t scissor[4];
    bool lodBiasSupported;
    float maxAnisotropy;   // 0 without anisotropic filtering
};

extern GraphicsState g_Graphics;

constexpr int32_t VIEW_COUNT = 32;
// The per-view enable flags.
extern bool g_ViewFlags[VIEW_COUNT];

// Starts the back end on the current GL context of the game window; false without one.
bool GR_D3D_Init(unsigned long window, int32_t width, int32_t height, uint32_t infoFlags);
// Clears the target to opaque black.
void Graphics_BeginScene();
// Finishes the frame's drawing; the main loop swaps a presented frame.
void Graphics_EndScene(bool present);
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Draws what is pending and sends the pending render state.
void Graphics_Flush();
// The texture over the rectangle of the room, white, with the current matrices and render state.
void Graphics_DrawTexturedRect(GLTexture* texture, float x, float y, float width, float height);
void View_ResetFlags();
// The application surface's id; -1 while there is none.
extern int32_t g_ApplicationSurface;
// Forgets the back end's state and its textures at shutdown.
void Graphics_FreeAll();
