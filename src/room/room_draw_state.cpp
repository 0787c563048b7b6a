// The state room drawing shares with the graphics back end, and the GUI and camera-area set-ups.
#include "room/room_draw_state.h"

#include <cmath>

#include "gpu/camera.h"
#include "gpu/camera_manager.h"
#include "gpu/graphics.h"

// least real: room drawing makes the application surface each frame and keeps its size here.
AppSurfaceState g_AppSurfaceState = {0, 0, true, true};
float g_PortScaleX = 1.0f, g_PortScaleY = 1.0f;
bool g_DrawingGUI = false;

// least real: builds the GUI view from the GUI size and maximise settings and the application
// surface's rectangle in the window; here the back buffer's pixels are the GUI's.
void Room_BeginGUI()
{
    int32_t w = 0, h = 0;
    Graphics_GetBackBufferSize(&w, &h);
    Graphics_SetViewport(0, 0, w, h);
    Graphics_SetViewArea(0.0f, 0.0f, float(w), float(h), 0.0f);
    Graphics_MarkVisibleRectDirty();
}

// least real: keeps a 16-entry cache of built areas so repeated pushes of one surface skip the rebuild.
void Camera_SetViewArea(CCamera* camera, float x, float y, float w, float h, float angle)
{
    if (!camera)
        return;
    if (Camera_IsAxisAligned(camera)) {
        camera->viewX = x, camera->viewY = y, camera->viewWidth = w, camera->viewHeight = h;
        camera->angle = angle;
        Camera_BuildOrtho(camera, x + w * 0.5f, y + h * 0.5f);
        Camera_Apply(camera);
        return;
    }
    float a = angle * -DEG_TO_RAD;
    float eye[3] = {x + w * 0.5f, y + h * 0.5f, -w};
    float target[3] = {x + w * 0.5f, y + h * 0.5f, 0.0f};
    float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix view, projection;
    Matrix_BuildLookAt(&view, eye, target, up);
    Matrix_BuildPerspective(&projection, 1.0f, w != 0.0f ? -h / w : 0.0f, 1.0f, 32000.0f);
    Camera_SetViewMat(camera, &view);
    Camera_SetProjMat(camera, &projection);
    Camera_Apply(camera);
    float* area = g_Transform.viewArea;
    area[0] = x, area[1] = y, area[2] = w, area[3] = h, area[4] = angle;
    Graphics_SetVisibleRect(x, y, w, h, angle);
}

void Camera_ApplyDefaultViewArea(float x, float y, float w, float h, float angle)
{
    CCamera* camera = CameraManager_GetCamera(g_DefaultCameraId);
    Camera_SetViewArea(camera, x, y, w, h, angle);
    if (camera)
        CameraManager_SetActiveCamera(camera->id);
}
