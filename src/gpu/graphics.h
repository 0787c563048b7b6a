// The graphics start and frames: back-end start on the window's context, scenes, viewport, state stack.
#pragma once
#include <cstdint>

struct GraphicsState {
    bool ready;            // GR_D3D_Init succeeded
    bool inScene;
    bool framePresented;   // the last scene ended with presentation
    int32_t width;
    int32_t height;
    uint32_t infoFlags;
    int32_t stateDepth;    // pushed render states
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
void Graphics_SetViewArea(float x, float y, float width, float height, float angle);
void GPUState_Push();
void GPUState_Pop();
void View_ResetFlags();
// Set when a view's area or port changed: the visible room rectangle is recomputed before culling.
extern bool g_VisibleRectDirty;
void Graphics_MarkVisibleRectDirty();
// The application surface's id; -1 while there is none.
extern int32_t g_ApplicationSurface;
// Forgets the back end's state at shutdown.
void Graphics_FreeAll();
