// The state room drawing shares with the graphics back end, the GUI set-up and pointing cameras at areas.
#include "gpu/camera.h"

#include <cmath>
#include <cstring>

#include "core/numbers.h"
#include "core/rvalue.h"
#include "gpu/graphics.h"
#include "core/run_state.h"
#include "gpu/window_size.h"

// Works out the view the GUI is drawn with, points cameras at room areas, and holds the
// application surface's size and pending requests. GUI settings go through Room_BuildGUIMatrices
// into Room_ApplyGUIView, which loads the view matrix and derives the visible rectangle; a setting
// changed while the GUI is being drawn is applied at once. Axis-aligned cameras reuse built states
// from a small cache keyed by area and angle and aged by the frame counter, while other cameras
// get a perspective view built on each call.
AppSurfaceState g_AppSurfaceState = {0, 0, true, true};
AppSurfaceRequests g_AppSurfaceRequests = {0, 0, false, 0, 0, true};
float g_PortScaleX = 1.0f, g_PortScaleY = 1.0f;
bool g_DrawingGUI = false;
ViewAreaCacheEntry g_ViewAreaCache[VIEW_AREA_CACHE_SIZE];

// Zeroed memory would leave each stamp at 0, which counts as in use, so the entries are marked
// free during static initialisation.
static struct ViewAreaCacheStart {
    ViewAreaCacheStart() { ViewAreaCache_Clear(); }
} s_ViewAreaCacheStart;

void AppSurface_Init(int32_t width, int32_t height)
{
    AppSurfaceState& s = g_AppSurfaceState;
    s.width = g_AppSurfaceRequests.restoreWidth = width;
    s.height = g_AppSurfaceRequests.restoreHeight = height;
    s.enabled = s.usedThisFrame = true;
    g_AppSurfaceRequests.resizePending = false;
    g_AppSurfaceRequests.drawEnabled = true;
}

void AppSurface_Enable(bool on)
{
    AppSurfaceState& s = g_AppSurfaceState;
    // The size is saved only on leaving the enabled state, so disabling twice does not overwrite
    // the saved size with one set in between.
    if (s.enabled) {
        g_AppSurfaceRequests.restoreWidth = s.width;
        g_AppSurfaceRequests.restoreHeight = s.height;
    }
    s.enabled = on;
}

void AppSurface_RequestResize(int32_t width, int32_t height)
{
    AppSurfaceRequests& s = g_AppSurfaceRequests;
    // There is one pending request: a second call before it is applied replaces the first.
    s.resizePending = true;
    s.pendingWidth = width;
    s.pendingHeight = height;
}

void RoomDrawState_ResetGUI()
{
    g_PortScaleX = g_PortScaleY = 1.0f;
    g_GUISettings = GUISettings{-1, -1, false, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET, 1.0f, 1.0f};
    g_DrawingGUI = false;
}

void RoomDrawState_SetGUISize(int32_t width, int32_t height)
{
    // Replacing the whole struct also ends maximise mode and forgets its offsets. A negative width
    // or height means that side follows the surface or the window.
    g_GUISettings = GUISettings{width, height, false, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET, 1.0f, 1.0f};
    if (g_DrawingGUI)
        Room_ApplyGUIView();
}

void RoomDrawState_SetGUIMaximise(float xScale, float yScale, float xOffset, float yOffset)
{
    GUISettings& g = g_GUISettings;
    g.width = g.height = -1;
    g.maximise = true;
    g.maximiseScaleX = xScale;
    g.maximiseScaleY = yScale;
    g.maximiseX = xOffset;
    g.maximiseY = yOffset;
    if (g_DrawingGUI)
        Room_ApplyGUIView();
}

// A zero span (or a NaN) would make an infinite scale: that axis keeps scale 1.
static float RoomDrawState_SafeScale(float scale)
{
    return std::isfinite(scale) && scale != 0.0f ? scale : 1.0f;
}

void Room_BuildGUIMatrices(Matrix* view, Matrix* inverse, float* scaleX, float* scaleY, float* offsetX,
    float* offsetY)
{
    Matrix_Identity(view);
    Matrix_Identity(inverse);
    int32_t windowW = 0, windowH = 0;
    RoomDrawState_WindowSize(&windowW, &windowH);
    const AppSurfaceState& s = g_AppSurfaceState;
    bool noSurface = g_ApplicationSurface == APP_SURFACE_NONE;
    // Zero counts as a set size. It makes the division below infinite or NaN, which
    // RoomDrawState_SafeScale turns into scale 1.
    int32_t gw = g_GUISettings.width >= 0 ? g_GUISettings.width : noSurface ? windowW : s.width;
    int32_t gh = g_GUISettings.height >= 0 ? g_GUISettings.height : noSurface ? windowH : s.height;
    int32_t x1, y1, x2, y2;
    Graphics_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    float sx, sy, ox, oy;
    if (g_GUISettings.maximise) {
        float mx = g_GUISettings.maximiseX == GUI_OFFSET_UNSET ? 0.0f : g_GUISettings.maximiseX;
        float my = g_GUISettings.maximiseY == GUI_OFFSET_UNSET ? 0.0f : g_GUISettings.maximiseY;
        sx = g_GUISettings.maximiseScaleX;
        sy = g_GUISettings.maximiseScaleY;
        // View space has its origin at the window's centre, so offsets from the left edge are
        // shifted by half the width: offset 0 in a 1280 wide window gives -640. The floor keeps
        // the shift whole for odd sizes, 1281 giving -640 too.
        ox = mx - std::floor(float(windowW) * 0.5f);
        oy = my - std::floor(float(windowH) * 0.5f);
    } else {
        // Stretches the GUI size over the surface's rectangle and centres it: a rectangle 1280
        // wide with a GUI width of 640 gives scale 2 and offset -640, so GUI x 0 lands at -640 and
        // x 640 at 640.
        sx = float(x2 - x1) / float(gw);
        sy = float(y2 - y1) / float(gh);
        ox = float(x2 - x1) * -0.5f;
        oy = float(y2 - y1) * -0.5f;
    }
    sx = RoomDrawState_SafeScale(sx);
    sy = RoomDrawState_SafeScale(sy);
    view->m[0] = sx;
    view->m[5] = sy;
    view->m[12] = ox;
    view->m[13] = oy;
    // Places the GUI plane about midway in the 1 to 32000 depth range that Room_BeginGUI projects.
    view->m[14] = 16000.0f;
    inverse->m[0] = 1.0f / sx;
    inverse->m[5] = 1.0f / sy;
    // Takes window pixels back to GUI units, so half the window is added to the offset first. With
    // width 1280, scale 2 and offset -640 this term is 0, and pixel 640 becomes GUI x 320.
    inverse->m[12] = -(float(windowW) * 0.5f + ox) / sx;
    inverse->m[13] = -(float(windowH) * 0.5f + oy) / sy;
    inverse->m[14] = -1.0f;
    *scaleX = sx, *scaleY = sy, *offsetX = ox, *offsetY = oy;
}

void Room_ApplyGUIView()
{
    Matrix view;
    float sx, sy, ox, oy;
    Room_BuildGUIMatrices(&view, &g_GUIInverse, &sx, &sy, &ox, &oy);
    Graphics_SetMatrix(MATRIX_VIEW, &view);
    int32_t w = 0, h = 0;
    RoomDrawState_WindowSize(&w, &h);
    int32_t* r = g_Transform.visible;
    // Undoes offset and scale at the window's edges, rounding outwards so that partly visible
    // units count. Width 1280, scale 2 and offset -640 give 0 on the left and 640 on the right.
    r[0] = Float_ToInt32Clamped(std::floor((float(-w) * 0.5f - ox) / sx));
    r[1] = Float_ToInt32Clamped(std::floor((float(-h) * 0.5f - oy) / sy));
    r[2] = Float_ToInt32Clamped(std::ceil((float(w) * 0.5f - ox) / sx));
    r[3] = Float_ToInt32Clamped(std::ceil((float(h) * 0.5f - oy) / sy));
    Graphics_MarkVisibleRectDirty();
}

void Room_BeginGUI()
{
    int32_t w = 0, h = 0;
    RoomDrawState_WindowSize(&w, &h);
    Graphics_SetViewport(0, 0, w, h);
    Matrix projection;
    // The height's sign picks which way y runs: 720 with a flipSign of 1 gives -720, and with -1
    // gives 720.
    Matrix_BuildOrtho(&projection, float(w), -(float(h) * g_Transform.flipSign), 1.0f, 32000.0f);
    Graphics_SetMatrix(MATRIX_PROJECTION, &projection);
    Room_ApplyGUIView();
}

void ViewAreaCache_Clear()
{
    std::memset(g_ViewAreaCache, 0, sizeof g_ViewAreaCache);
    for (ViewAreaCacheEntry& entry : g_ViewAreaCache)
        entry.stamp = -1;
}

static bool ViewAreaCache_Near(float a, float b)
{
    // The difference is taken in double. A NaN on either side compares false, so such an area is
    // never found.
    return std::fabs(double(a) - double(b)) <= Math_Epsilon;
}

ViewAreaCacheEntry* ViewAreaCache_Find(float x, float y, float w, float h, float angle)
{
    for (ViewAreaCacheEntry& entry : g_ViewAreaCache) {
        const CCamera& c = entry.camera;
        if (entry.stamp >= 0 && ViewAreaCache_Near(h, c.viewHeight) && ViewAreaCache_Near(w, c.viewWidth)
            && ViewAreaCache_Near(x, c.viewX) && ViewAreaCache_Near(y, c.viewY) && ViewAreaCache_Near(angle, c.angle)) {
            // A hit renews the stamp, which keeps areas in regular use from being the ones
            // replaced.
            entry.stamp = g_FrameClock.frameCounter;
            return &entry;
        }
    }
    return nullptr;
}

void ViewAreaCache_Store(const CCamera* camera)
{
    ViewAreaCacheEntry* chosen = nullptr;
    for (ViewAreaCacheEntry& entry : g_ViewAreaCache) {
        if (entry.stamp < 0) {
            chosen = &entry;
            break;
        }
        // With no free entry the smallest stamp loses, and the strict comparison keeps the earlier
        // entry on a tie.
        if (!chosen || entry.stamp < chosen->stamp)
            chosen = &entry;
    }
    chosen->stamp = g_FrameClock.frameCounter;
    Camera_CopyFrom(&chosen->camera, camera);
}

void Camera_SetViewArea(CCamera* camera, float x, float y, float w, float h, float angle)
{
    if (!camera)
        return;
    if (Camera_IsAxisAligned(camera)) {
        if (ViewAreaCacheEntry* hit = ViewAreaCache_Find(x, y, w, h, angle)) {
            // The stored copy was taken after Camera_BuildOrtho, so a hit skips the matrix
            // building and only has to be applied.
            Camera_CopyFrom(camera, &hit->camera);
            Camera_Apply(camera);
            return;
        }
        camera->viewX = x, camera->viewY = y, camera->viewWidth = w, camera->viewHeight = h;
        camera->angle = angle;
        Camera_BuildOrtho(camera, x + w * 0.5f, y + h * 0.5f);
        Camera_Apply(camera);
        ViewAreaCache_Store(camera);
        return;
    }
    // The angle is negated for the up vector: 0 degrees gives (0, 1, 0) and 90 degrees gives (-1,
    // 0, 0). The eye stands w in front of the area's centre, so its distance grows with the width.
    float a = angle * -DEG_TO_RAD;
    float eye[3] = {x + w * 0.5f, y + h * 0.5f, -w};
    float target[3] = {x + w * 0.5f, y + h * 0.5f, 0.0f};
    float up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix view, projection;
    Matrix_BuildLookAt(&view, eye, target, up);
    // The height argument is a ratio to the width, 640 by 480 giving -0.75; a zero width passes 0
    // instead of dividing.
    Matrix_BuildPerspective(&projection, 1.0f, w != 0.0f ? -h / w : 0.0f, 1.0f, 32000.0f);
    Camera_SetViewMat(camera, &view);
    Camera_SetProjMat(camera, &projection);
    Camera_Apply(camera);
    float* area = g_Transform.viewArea;
    // This branch leaves the camera's own view fields alone and records the area in the shared
    // transform instead.
    area[0] = x, area[1] = y, area[2] = w, area[3] = h, area[4] = angle;
    Graphics_SetVisibleRect(x, y, w, h, angle);
}

void Camera_ApplyDefaultViewArea(float x, float y, float w, float h, float angle)
{
    CCamera* camera = CameraManager_GetCamera(g_DefaultCameraId);
    Camera_SetViewArea(camera, x, y, w, h, angle);
    // Without a default camera the active camera stays as it was.
    if (camera)
        CameraManager_SetActiveCamera(camera->id);
}

void RoomDrawState_WindowSize(int32_t* w, int32_t* h)
{
    Graphics_GetBackBufferSize(w, h);
    if (g_AppSurfaceState.usedThisFrame && g_Graphics.width > 0 && g_Graphics.height > 0)
        *w = g_Graphics.width, *h = g_Graphics.height;
}

// The size room drawing renders at: the application surface's while it is used, else the window's.
int32_t Graphics_GetBackBufferWidth()
{
    return g_AppSurfaceState.usedThisFrame ? g_AppSurfaceState.width : g_ClientWidth;
}

int32_t Graphics_GetBackBufferHeight()
{
    return g_AppSurfaceState.usedThisFrame ? g_AppSurfaceState.height : g_ClientHeight;
}
