// The shown virtual keys as white rectangles over the frame, scaled from the GUI size to the window.
#include "draw/draw_setup.h"

#include "draw/debug_overlay.h"
#include "gpu/batch.h"
#include "gpu/camera.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

// Counts the visible keys first, because their vertices are allocated in one block, then writes
// two triangles per key between the debug overlay's begin and end calls. It returns before
// touching the overlay when no key is visible or no positive size is known.
void VirtualKey_Draw()
{
    int32_t shown = 0;
    for (const VirtualKey& key : VirtualKeyTable)
        shown += (key.flags & VIRTUAL_KEY_VISIBLE) != 0;
    if (shown == 0)
        return;
    int32_t windowW = g_Window.width, windowH = g_Window.height;
    int32_t guiW = g_GUISettings.width, guiH = g_GUISettings.height;
    // Without a GUI size, key coordinates are taken as window pixels.
    if (guiW <= 0 || guiH <= 0) {
        guiW = windowW;
        guiH = windowH;
    }
    if (guiW <= 0 || guiH <= 0)
        return;
    int32_t left, top, right, bottom;
    Graphics_GetAppSurfaceRect(&left, &top, &right, &bottom);
    // The margin is taken off both sides: a window 1280 wide with left = 160 and a GUI 320 wide
    // scales by 3, so x = 10 lands at 190.
    float scaleX = static_cast<float>(windowW - 2 * left) / static_cast<float>(guiW);
    float scaleY = static_cast<float>(windowH - 2 * top) / static_cast<float>(guiH);
    DebugOverlay_BeginDraw();
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_TEXTURED, shown * 6));
    if (v) {
        for (const VirtualKey& key : VirtualKeyTable) {
            // Must be the same test as in the count, or the writes would run past the block.
            if ((key.flags & VIRTUAL_KEY_VISIBLE) == 0)
                continue;
            float x0 = static_cast<float>(key.x) * scaleX + static_cast<float>(left);
            float y0 = static_cast<float>(key.y) * scaleY + static_cast<float>(top);
            float x1 = static_cast<float>(key.right) * scaleX + static_cast<float>(left);
            float y1 = static_cast<float>(key.bottom) * scaleY + static_cast<float>(top);
            const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
            for (const auto& c : corners)
                *v++ = BatchVertex{0.0f, 0.0f, 0xFFFFFFFFu, c[0], c[1], 0.5f};
        }
    }
    DebugOverlay_EndDraw();
}
