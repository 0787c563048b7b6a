// What room drawing keeps for the graphics back end: the application surface's size and switches, the port
// scale, the drawing-GUI flag, the GUI set-up, and pointing cameras at a room area through the view-area cache.
#pragma once
#include <cstdint>

#include "gpu/camera.h"
#include "gpu/gui_matrix.h"
#include "gpu/matrix.h"

// The application surface's id while there is none.
constexpr int32_t APP_SURFACE_NONE = int32_t(0xFEEEDEADu);

struct AppSurfaceState {
    int32_t width, height;
    bool enabled;          // application_surface_enable
    bool usedThisFrame;    // copied from enabled at the start of each room drawing
};

// What scripts asked of the application surface, applied at the start of the next frame.
struct AppSurfaceRequests {
    int32_t restoreWidth, restoreHeight; // the size it gets back when enabled again
    bool resizePending;
    int32_t pendingWidth, pendingHeight;
    bool drawEnabled;      // application_surface_draw_enable: copied into the window at the frame's end
};

extern AppSurfaceState g_AppSurfaceState;
extern AppSurfaceRequests g_AppSurfaceRequests;
// Factors from port pixels to application-surface pixels; 1 outside the view loop.
extern float g_PortScaleX, g_PortScaleY;
// On during the Draw GUI events.
extern bool g_DrawingGUI;

// The size room drawing renders at: the application surface's while it is used, else the window's.
int32_t Graphics_GetBackBufferWidth();
int32_t Graphics_GetBackBufferHeight();
// The size of a frame's window-side passes (Pre-Draw and Post-Draw, the surface's copy, the GUI and the
// cursor): the window's own while the application surface is used, since a window resized from outside
// keeps its back buffer; the back buffer otherwise, which the room is then drawn into directly.
void RoomDrawState_WindowSize(int32_t* w, int32_t* h);

// The application surface's starting size (the header's window size), enabled and drawn.
void AppSurface_Init(int32_t width, int32_t height);
// application_surface_enable: an enabled surface's size is kept for when it comes back.
void AppSurface_Enable(bool on);
// surface_resize on the application surface: applied at the start of the next frame.
void AppSurface_RequestResize(int32_t width, int32_t height);
// The GUI settings and port scale as a new game starts.
void RoomDrawState_ResetGUI();
void RoomDrawState_SetGUISize(int32_t width, int32_t height);
void RoomDrawState_SetGUIMaximise(float xScale, float yScale, float xOffset, float yOffset);

// The GUI view matrix and its inverse, with the scales and offsets they are built from.
void Room_BuildGUIMatrices(Matrix* view, Matrix* inverse, float* scaleX, float* scaleY, float* offsetX,
    float* offsetY);
// The GUI viewport, projection, view and visible rectangle.
void Room_BeginGUI();
// Room_BeginGUI without the viewport and projection.
void Room_ApplyGUIView();

// Points the camera at the area and applies it; nothing without a camera.
void Camera_SetViewArea(CCamera* camera, float x, float y, float w, float h, float angle);
// Camera_SetViewArea on the default camera, which becomes the active camera.
void Camera_ApplyDefaultViewArea(float x, float y, float w, float h, float angle);

constexpr int32_t VIEW_AREA_CACHE_SIZE = 16;
struct ViewAreaCacheEntry {
    CCamera camera;
    int32_t stamp; // -1 free
};
extern ViewAreaCacheEntry g_ViewAreaCache[VIEW_AREA_CACHE_SIZE];
// An entry in use within the comparison epsilon of the area, stamped with the frame; null for none.
ViewAreaCacheEntry* ViewAreaCache_Find(float x, float y, float w, float h, float angle);
// The first free entry, else the one used longest ago, takes a copy of the camera's state.
void ViewAreaCache_Store(const CCamera* camera);
void ViewAreaCache_Clear();
