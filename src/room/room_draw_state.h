// What room drawing keeps for the graphics back end: the application surface's size and switch, the port
// scale, the drawing-GUI flag, the GUI set-up and pointing cameras at a room area.
#pragma once
#include <cstdint>

struct CCamera;

struct AppSurfaceState {
    int32_t width, height;
    bool enabled;          // application_surface_enable
    bool usedThisFrame;    // copied from enabled at the start of each room drawing
};

extern AppSurfaceState g_AppSurfaceState;
// Factors from port pixels to application-surface pixels; 1 outside the view loop.
extern float g_PortScaleX, g_PortScaleY;
// On during the Draw GUI events.
extern bool g_DrawingGUI;

// The GUI viewport, projection, view and visible rectangle.
void Room_BeginGUI();
// Points the camera at the area and applies it; nothing without a camera.
void Camera_SetViewArea(CCamera* camera, float x, float y, float w, float h, float angle);
// Camera_SetViewArea on the default camera, which becomes the active camera.
void Camera_ApplyDefaultViewArea(float x, float y, float w, float h, float angle);
