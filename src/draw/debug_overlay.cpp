// The debug overlay's frame: the measured rate, and the panel's clicks and tap sequences.
#include "draw/debug_overlay.h"

#include "core/run_state.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "os/timing.h"
#include "platform/input_state.h"
#include "platform/window.h"

// Each tap sequence is a list of cells of a 10 x 10 grid over the back buffer, each taken within one
// column and one row: the panel opens after its corners clockwise from the top left and back to the
// top right; the menu after the top corners twice and the bottom ones twice.
struct OverlayTapCell {
    int8_t column, row;
};
constexpr int32_t OVERLAY_TAP_TOLERANCE = 1;
static const OverlayTapCell OVERLAY_PANEL_TAPS[7] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 0}, {9, 9}};
static const OverlayTapCell OVERLAY_MENU_TAPS[8] = {{0, 0}, {9, 0}, {0, 0}, {9, 0}, {0, 9}, {9, 9}, {0, 9}, {9, 9}};

// Advances a sequence by the tapped cell: true when it is completed (and starts again).
static bool DebugOverlay_Tap(const OverlayTapCell* cells, int32_t count, int32_t* step, int32_t column, int32_t row)
{
    const OverlayTapCell& want = cells[*step];
    int32_t dc = column - want.column, dr = row - want.row;
    bool near = dc >= -OVERLAY_TAP_TOLERANCE && dc <= OVERLAY_TAP_TOLERANCE && dr >= -OVERLAY_TAP_TOLERANCE && dr <= OVERLAY_TAP_TOLERANCE;
    if (!near) {
        *step = 0;
        return false;
    }
    if (++*step < count)
        return false;
    *step = 0;
    return true;
}

void DebugOverlay_HandleInput()
{
    // Before the window exists there is no device size to map the pointer through.
    if (!IO_MouseReleased(1, 0) || g_DeviceWidth <= 0 || g_DeviceHeight <= 0)
        return;
    DebugOverlayState& s = g_DebugOverlay;
    uint32_t& flags = g_DebugOverlayFlags;
    float bw = float(g_Graphics.backBufferWidth), bh = float(g_Graphics.backBufferHeight);
    float mx = float(g_Input.mouseX) * bw / float(g_DeviceWidth);
    float my = float(g_Input.mouseY) * bh / float(g_DeviceHeight);
    if (flags & OVERLAY_PANEL) {
        if (mx > bw - 80 && mx < bw - 16 && my >= 81 && my <= 95) {
            flags &= ~(OVERLAY_PANEL | OVERLAY_MENU);
            return;
        }
        if ((flags & OVERLAY_MENU) && mx >= 11 && mx <= 73) {
            if (my >= 11 && my <= 25) {
                flags ^= OVERLAY_BARS;
                return;
            }
            if (my >= 31 && my <= 45) {
                flags ^= OVERLAY_AUDIO;
                return;
            }
        }
    }
    if (bw <= 0 || bh <= 0)
        return;
    int32_t column = int32_t(mx / bw * 10), row = int32_t(my / bh * 10);
    if (column < 0 || column > 9 || row < 0 || row > 9)
        return;
    if (!(flags & OVERLAY_PANEL)) {
        if (DebugOverlay_Tap(OVERLAY_PANEL_TAPS, 7, &s.panelStep, column, row))
            flags |= OVERLAY_PANEL;
    } else if (!(flags & OVERLAY_MENU)) {
        if (DebugOverlay_Tap(OVERLAY_MENU_TAPS, 8, &s.menuStep, column, row))
            flags |= OVERLAY_MENU;
    }
}

void DebugOverlay_EndFrame()
{
    DebugOverlayState& s = g_DebugOverlay;
    if (!s.started)
        return;
    int64_t now = Timing_Time();
    DebugOverlayTimer& total = s.timers[0];
    total.end = now;
    s.openCount = 0;
    // A frame measured shorter than the clock's step counts as one microsecond, not as infinitely fast.
    int64_t frameTime = total.end - total.start;
    if (frameTime < 1)
        frameTime = 1;
    s.previousRate = s.rate;
    s.rate = float(1000000.0 / double(frameTime));
    g_FpsReal = s.rate;
    s.frameCounter++;
    s.flushes = g_Batch.batchesThisFrame;
    DebugOverlay_HandleInput();
    if ((g_DebugOverlayFlags & (OVERLAY_PANEL | OVERLAY_BARS | OVERLAY_AUDIO | OVERLAY_SYNC_GROUP)) != 0
        && g_Graphics.ready) {
        DebugOverlay_BeginDraw();
        DebugOverlay_DrawContent();
        DebugOverlay_EndDraw();
    }
    s.started = false;
}
