// The view table and the mappings between window pixels, application-surface pixels and room positions.
#include "gpu/camera.h"

#include <cmath>

#include "core/run_state.h"
#include "gpu/graphics.h"
#include "gpu/window_size.h"
#include "room_record/room.h"

// Holds the views being shown and converts points between the window, the application surface and
// the room. View_Set and View_Disable maintain the records and the count of visible ones. A window
// point first loses the letterbox bars and is scaled to a surface pixel, then goes through a
// view's port into the room, by the camera's matrix in the new data format or by the view
// rectangle and angle otherwise. View_Search picks the view for a point and serves both window
// lookups.
ViewTable g_Views;

// Only the flags are reset; the other fields keep their old values, so a record means nothing
// until its visible flag has been checked.
void View_ClearTable()
{
    for (ViewRecord& record : g_Views.records)
        record.visible = 0;
    g_Views.visibleCount = 0;
}

void View_InitTable()
{
    g_AppSurfaceState.enabled = true;
    g_AppSurfaceState.usedThisFrame = true;
    View_ClearTable();
}

void View_Set(int32_t index, int32_t surface, int32_t camera, float portX, float portY, float portW, float portH,
    float viewX, float viewY, float viewW, float viewH, float angle)
{
    if (index < 0 || index >= VIEW_TABLE_SIZE)
        return;
    ViewRecord& r = g_Views.records[index];
    // Setting a record that is already visible replaces it without counting it twice.
    if (!r.visible)
        g_Views.visibleCount++;
    // The values follow the field order of ViewRecord, view rectangle before port, while the
    // parameters come port first. Reordering the struct's floats would swap them without a compile
    // error.
    r = ViewRecord{1, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surface, camera};
}

void View_Disable(int32_t index)
{
    // An invisible record returns here, so disabling twice takes only one off the count.
    if (index < 0 || index >= VIEW_TABLE_SIZE || !g_Views.records[index].visible)
        return;
    g_Views.records[index].visible = 0;
    g_Views.visibleCount--;
}

// Truncates toward zero, 2.9 to 2 and -2.9 to -2. Both limits are exact as doubles, so whatever
// reaches the cast fits.
int32_t View_ToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

static int32_t View_Round(double v)
{
    return View_ToInt(std::nearbyint(v));
}

double View_Divide(double a, double b)
{
    return b != 0.0 ? a / b : 0.0;
}

// True only with both surface sizes above 0, which the callers rely on when they divide one by the
// other.
static bool View_KeepsAspect()
{
    return g_Graphics.keepAspect && g_AppSurfaceState.usedThisFrame && g_AppSurfaceState.width > 0
           && g_AppSurfaceState.height > 0;
}

static void View_LetterboxOffsets(int32_t* ox, int32_t* oy)
{
    *ox = *oy = 0;
    if (!View_KeepsAspect())
        return;
    float sw = float(g_AppSurfaceState.width), sh = float(g_AppSurfaceState.height);
    float w = float(g_WindowWidth), h = float(g_WindowHeight);
    // A window taller than the surface's aspect gets bars above and below, otherwise at the sides.
    // A 400 x 200 surface in an 800 x 600 window fills 400 rows, so oy is (600 - 400) / 2 = 100
    // and ox stays 0.
    if (h > w / (sw / sh))
        *oy = View_ToInt((h - (sh / sw) * w) * 0.5f);
    else
        *ox = View_ToInt((w - (sw / sh) * h) * 0.5f);
}

void Graphics_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    int32_t w = g_WindowWidth, h = g_WindowHeight;
    *left = *top = 0;
    *right = w, *bottom = h;
    if (!View_KeepsAspect())
        return;
    float sw = float(g_AppSurfaceState.width), sh = float(g_AppSurfaceState.height);
    float a = sw / sh;
    // The same choice as in View_LetterboxOffsets. The far edge is measured from the truncated
    // near one, so truncating the margin moves the rectangle and not its size. A 400 x 200 surface
    // in a 1000 x 300 window has left 200 and right 200 + 600 = 800.
    if (float(h) > float(w) / a) {
        *top = View_ToInt((float(h) - float(w) / a) * 0.5f);
        *bottom = View_ToInt(float(*top) + (sh / sw) * float(w));
    } else {
        *left = View_ToInt((float(w) - a * float(h)) * 0.5f);
        *right = View_ToInt(float(*left) + a * float(h));
    }
}

// The application-surface pixel under a window pixel.
static void View_WindowToSurface(int32_t x, int32_t y, int32_t* px, int32_t* py)
{
    int32_t ox, oy;
    View_LetterboxOffsets(&ox, &oy);
    // Bars come off both sides before scaling. With surface width 400, client width 1000, ox 100
    // and port scale 1, window x 300 becomes 400 / 800 * 200 = 100. A client area or scale of 0
    // gives 0 through View_Divide.
    double sw = g_AppSurfaceState.width, sh = g_AppSurfaceState.height;
    *px = View_ToInt(View_Divide(View_Divide(sw, g_ClientWidth - 2.0 * ox), g_PortScaleX) * (x - ox));
    *py = View_ToInt(View_Divide(View_Divide(sh, g_ClientHeight - 2.0 * oy), g_PortScaleY) * (y - oy));
}

bool View_Usable(int32_t view)
{
    return view >= 0 && view < VIEW_TABLE_SIZE && g_Views.records[view].visible;
}

void View_WindowToRoom(int32_t view, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY)
{
    if (!View_Usable(view))
        return;
    const ViewRecord& r = g_Views.records[view];
    // The port sizes are divisors in both branches below.
    if (r.portW == 0.0f || r.portH == 0.0f)
        return;
    int32_t px, py;
    View_WindowToSurface(x, y, &px, &py);
    // From here px and py count from the port's corner.
    px -= View_ToInt(r.portX);
    py -= View_ToInt(r.portY);
    if (GameData_NewFormat) {
        CCamera* camera = CameraManager_GetCamera(r.camera);
        if (!camera) {
            *roomX = px, *roomY = py;
            return;
        }
        // The inverse matrix is read just below, so a dirty camera is rebuilt first.
        if (camera->dirty)
            Camera_Rebuild(camera);
        // Maps the port to -1..1: in a port 640 wide, px 0 gives -1, 320 gives 0 and 640 gives 1.
        // The matrix then takes that point at depth 0, and the 0.5 added before truncation rounds
        // a non-negative position to the nearest integer.
        float nx = 2.0f * float(px) / r.portW - 1.0f, ny = 2.0f * float(py) / r.portH - 1.0f;
        const float* m = camera->invViewProjection.m;
        *roomX = View_ToInt(m[0] * nx + m[4] * ny + m[12] + 0.5f);
        *roomY = View_ToInt(m[1] * nx + m[5] * ny + m[13] + 0.5f);
        return;
    }
    // Scales port pixels to room units: px 320 in a port 640 wide showing 320 units gives u = 160.
    double u = double(px) * r.viewW / r.portW, v = double(py) * r.viewH / r.portH;
    if (std::fabs(r.angle) < 0.0001f) {
        *roomX = View_Round(u + r.viewX);
        *roomY = View_Round(v + r.viewY);
        return;
    }
    // The angle is negated because this goes the opposite way from View_RoomToWindow. The turn is
    // about the view's centre: at 90 degrees, a point 10 units right of the centre in the port
    // lies 10 below it in the room.
    double a = r.angle * -M_PI / 180.0;
    double du = u - r.viewW / 2.0, dv = v - r.viewH / 2.0;
    *roomX = View_Round(r.viewW / 2.0 + r.viewX + std::cos(a) * du + std::sin(a) * dv);
    *roomY = View_Round(r.viewH / 2.0 + r.viewY - std::sin(a) * du + std::cos(a) * dv);
}

// The rounded input is stored first, so each early return below leaves the room position itself as
// the answer.
void View_RoomToWindow(int32_t view, float x, float y, int32_t* windowX, int32_t* windowY)
{
    *windowX = View_Round(x);
    *windowY = View_Round(y);
    if (!View_Usable(view))
        return;
    const ViewRecord& r = g_Views.records[view];
    if (r.viewW == 0.0f || r.viewH == 0.0f)
        return;
    if (GameData_NewFormat) {
        CCamera* camera = CameraManager_GetCamera(r.camera);
        if (!camera)
            return;
        const float* m = camera->viewProjection.m;
        // The homogeneous divisor of the projected point. Should it be 0, View_Divide gives 0 and
        // the point lands in the middle of the port.
        float w = m[3] * x + m[7] * y + m[15];
        *windowX = View_ToInt((View_Divide(m[0] * x + m[4] * y + m[12], w) * 0.5 + 0.5) * r.portW + r.portX);
        *windowY = View_ToInt((View_Divide(m[1] * x + m[5] * y + m[13], w) * 0.5 + 0.5) * r.portH + r.portY);
        return;
    }
    double u = (x - r.viewX) * double(r.portW) / r.viewW, v = (y - r.viewY) * double(r.portH) / r.viewH;
    if (std::fabs(r.angle) < 0.01f) {
        *windowX = View_Round(u + r.portX);
        *windowY = View_Round(v + r.portY);
        return;
    }
    double a = r.angle * M_PI / 180.0;
    // u and v are already in port pixels, so the turn is about the port's centre, not the view's.
    double du = u - r.portW / 2.0, dv = v - r.portH / 2.0;
    *windowX = View_Round(r.portW / 2.0 + r.portX + std::cos(a) * du + std::sin(a) * dv);
    *windowY = View_Round(r.portH / 2.0 + r.portY - std::sin(a) * du + std::cos(a) * dv);
}

// A record the window searches may answer with: a screen view of the running room.
static bool View_Eligible(int32_t index)
{
    // The room's view array has its own size, so the index is checked against it before m_views is
    // read.
    if (index >= ROOM_VIEW_COUNT || !g_Views.records[index].visible || !g_RunRoom)
        return false;
    const CRoomView& view = g_RunRoom->m_views[index];
    return view.visible && view.surfaceId == -1;
}

// The search both window lookups share: the view that holds the point (or -1) and the room point.
static int32_t View_Search(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY)
{
    int32_t ox, oy;
    View_LetterboxOffsets(&ox, &oy);
    // Without a room there is nothing to scale to; the point only loses the bars.
    if (!g_RunRoom) {
        *roomX = x - ox, *roomY = y - oy;
        return -1;
    }
    int32_t eligible = 0;
    for (int32_t i = 0; i < VIEW_TABLE_SIZE; i++)
        eligible += View_Eligible(i);
    // With no eligible view the whole room is taken to fill the area between the bars: a room 1000
    // wide in a client width of 500 without bars puts x 100 at 200. The products are formed in
    // double, so they cannot overflow an int.
    if (eligible == 0) {
        *roomX = View_ToInt(View_Divide(double(x - ox) * g_RunRoom->m_width, g_ClientWidth - 2.0 * ox));
        *roomY = View_ToInt(View_Divide(double(y - oy) * g_RunRoom->m_height, g_ClientHeight - 2.0 * oy));
        return -1;
    }
    int32_t px, py;
    View_WindowToSurface(x, y, &px, &py);
    // The highest index is tried first, so it wins where views overlap.
    for (int32_t i = VIEW_TABLE_SIZE - 1; i >= 0; i--) {
        if (!View_Eligible(i))
            continue;
        const ViewRecord& r = g_Views.records[i];
        // Writes the outputs for each view tried, so after a miss they hold the position through
        // the last one that could map it.
        View_WindowToRoom(i, x, y, roomX, roomY);
        // The new format tests the surface pixel against the port, the old one the room position
        // against the view rectangle. The far edges are exclusive, so views side by side do not
        // share a pixel.
        bool inside = GameData_NewFormat
                          ? r.portX <= px && px < r.portX + r.portW && r.portY <= py && py < r.portY + r.portH
                          : r.viewX <= *roomX && *roomX < r.viewX + r.viewW && r.viewY <= *roomY
                                && *roomY < r.viewY + r.viewH;
        if (inside)
            return i;
    }
    return -1;
}

int32_t View_FindAtWindowPos(int32_t x, int32_t y)
{
    int32_t roomX = 0, roomY = 0;
    return View_Search(x, y, &roomX, &roomY);
}

// Drops the index and keeps the room point, which is filled in even when no view holds the window
// point.
void Views_WindowToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY)
{
    View_Search(x, y, roomX, roomY);
}
