// Mouse positions through the room's views.
#include "gpu/view_mouse.h"

#include <cmath>

#include "platform/input_state.h"
#include "room/room.h"

// The view whose port holds the mouse, or null to use the window position.
static const CRoomView* Views_MouseView()
{
    // With views off or no room running, the callers fall back to the raw window position.
    if (!g_RunRoom || !g_RunRoom->m_viewsEnabled)
        return nullptr;
    // Ports are tried in index order and the first hit wins, so where two overlap the lower index
    // answers. Skipping empty ports also keeps wport and hport above 0 for the callers' divisions.
    for (const CRoomView& view : g_RunRoom->m_views) {
        if (!view.visible || view.wport <= 0 || view.hport <= 0)
            continue;
        int32_t x = g_Input.mouseX - view.xport;
        int32_t y = g_Input.mouseY - view.yport;
        if (x >= 0 && y >= 0 && x < view.wport && y < view.hport)
            return &view;
    }
    return nullptr;
}

int32_t Views_DeviceMouseX(int32_t device)
{
    if (device != 0)
        return 0;
    const CRoomView* view = Views_MouseView();
    if (!view)
        return g_Input.mouseX;
    double x = view->xview + (g_Input.mouseX - view->xport) * static_cast<double>(view->wview) / view->wport;
    // Floor sends -0.5 to -1, where a cast would give 0. With xview 100, wview 320, wport 640 and
    // xport 0, mouse 33 gives 116.5, so 116.
    return static_cast<int32_t>(std::floor(x));
}

int32_t Views_DeviceMouseY(int32_t device)
{
    if (device != 0)
        return 0;
    const CRoomView* view = Views_MouseView();
    if (!view)
        return g_Input.mouseY;
    double y = view->yview + (g_Input.mouseY - view->yport) * static_cast<double>(view->hview) / view->hport;
    return static_cast<int32_t>(std::floor(y));
}
