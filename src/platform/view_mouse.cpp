// The mouse in room positions: each input device's position through the views that show the room, the
// pointer through one view, and window points scaled to the display.
#include "platform/window.h"

#include <cmath>

#include "core/run_state.h"
#include "gpu/camera.h"
#include "gpu/window_size.h"
#include "platform/input_state.h"
#include "room_record/room.h"

// The frame's window position of an input device; only device 0 is fed on this platform.
static void ViewMouse_DevicePosition(int32_t device, int32_t* x, int32_t* y)
{
    *x = IO_GetRawMouseX(device);
    *y = IO_GetRawMouseY(device);
}

void Views_DeviceWindowToRoom(int32_t device, int32_t* roomX, int32_t* roomY)
{
    *roomX = *roomY = 0;
    // Devices are numbered 0 to 9. Both results were set to 0 above, so callers such as
    // Views_DeviceMouseX may pass variables they have not initialised.
    if (device < 0 || device > 9)
        return;
    int32_t x, y;
    ViewMouse_DevicePosition(device, &x, &y);
    // Without a room there is no view to map through, so the window position is the answer.
    if (g_RunRoom)
        Views_WindowToRoom(x, y, roomX, roomY);
    else
        *roomX = x, *roomY = y;
}

int32_t Views_DeviceMouseX(int32_t device)
{
    int32_t x, y;
    Views_DeviceWindowToRoom(device, &x, &y);
    return x;
}

int32_t Views_DeviceMouseY(int32_t device)
{
    int32_t x, y;
    Views_DeviceWindowToRoom(device, &x, &y);
    return y;
}

int32_t View_MouseX(int32_t view)
{
    // The zeros are the answer for a view that cannot map the point.
    int32_t x = 0, y = 0;
    View_WindowToRoom(view, g_Input.mouseX, g_Input.mouseY, &x, &y);
    return x;
}

int32_t View_MouseY(int32_t view)
{
    int32_t x = 0, y = 0;
    View_WindowToRoom(view, g_Input.mouseX, g_Input.mouseY, &x, &y);
    return y;
}

int32_t Window_MouseX()
{
    return g_Input.mouseX;
}

int32_t Window_MouseY()
{
    return g_Input.mouseY;
}

void View_WarpMouse(int32_t view, float x, float y)
{
    // Comes before the table access, since view may be any number.
    if (!View_Usable(view))
        return;
    const ViewRecord& r = g_Views.records[view];
    // Both sizes are divisors in the older-format branch below.
    if (r.viewW == 0.0f || r.viewH == 0.0f)
        return;
    int32_t wx, wy;
    if (GameData_NewFormat) {
        View_RoomToWindow(view, x, y, &wx, &wy);
    } else {
        // Pixels from the port's top left corner: with viewX 100, viewW 320 and portW 640, x = 180
        // gives 80 * 640 / 320 = 160.
        double u = (x - r.viewX) * double(r.portW) / r.viewW, v = (y - r.viewY) * double(r.portH) / r.viewH;
        // Turns the point about the port's centre, in degrees. In a 200 by 200 port at 90 degrees,
        // (200, 100) has du = 100 and dv = 0 and lands on (100, 0): the right edge goes to the
        // top.
        if (std::fabs(r.angle) >= 0.01f) {
            double a = r.angle * M_PI / 180.0;
            double du = u - r.portW / 2.0, dv = v - r.portH / 2.0;
            u = r.portW / 2.0 + std::cos(a) * du + std::sin(a) * dv;
            v = r.portH / 2.0 - std::sin(a) * du + std::cos(a) * dv;
        }
        // The port's offset is added after the turn, whose centre is relative to the port.
        wx = View_ToInt(u + r.portX);
        wy = View_ToInt(v + r.portY);
    }
    Window_SetMousePosition(wx, wy);
}

void View_WarpMouseFirstView(float x, float y)
{
    for (int32_t i = 0; i < VIEW_TABLE_SIZE; i++) {
        if (g_Views.records[i].visible) {
            View_WarpMouse(i, x, y);
            // Stops at the first visible view, even if View_WarpMouse then finds it unusable.
            return;
        }
    }
}

// The display size a window point is scaled to; -1 stands for the window's own size.
static int32_t s_displayOverrideWidth = -1, s_displayOverrideHeight = -1;

void Window_SetDisplayOverride(int32_t width, int32_t height)
{
    s_displayOverrideWidth = width;
    s_displayOverrideHeight = height;
}

void Window_ScaleToDisplay(int32_t x, int32_t y, int32_t* displayX, int32_t* displayY)
{
    double w = g_WindowWidth, h = g_WindowHeight;
    // Each side is tested on its own, so a width of 1600 with a height of -1 scales only x: in a
    // window 800 wide, x = 200 gives 200 * 1600 / 800 = 400.
    double dw = s_displayOverrideWidth == -1 ? w : s_displayOverrideWidth;
    double dh = s_displayOverrideHeight == -1 ? h : s_displayOverrideHeight;
    *displayX = View_ToInt(View_Divide(double(x) * dw, w));
    *displayY = View_ToInt(View_Divide(double(y) * dh, h));
}
