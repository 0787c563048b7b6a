// The debug overlay's counters and frame timing.
#include "platform/debug_overlay.h"

#include <chrono>

DebugOverlayState g_DebugOverlay;

static int64_t DebugOverlay_Now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DebugOverlay_InitTiming()
{
    g_DebugOverlay.frameStart = DebugOverlay_Now();
    g_DebugOverlay.timingInitialised = true;
}

void DebugOverlay_StartFrame()
{
    int64_t now = DebugOverlay_Now();
    g_DebugOverlay.lastFrameTime = now - g_DebugOverlay.frameStart;
    g_DebugOverlay.frameStart = now;
    g_DebugOverlay.frames++;
}

// least real: draws the frame-rate bar, the timing bars and the texture-swap counters over the frame.
void DebugOverlay_Draw(int32_t batches)
{
    g_DebugOverlay.batches = batches;
}

void DebugOverlay_EndFrameHook()
{
    g_DebugOverlay.endFrameHooks++;
}

// least real: records the bar's name, colour and time for the timing display.
void DebugOverlay_BeginBar(const char*, uint32_t)
{
    g_DebugOverlay.timingBars++;
}

void DebugOverlay_EndBar() {}

// least real: frees the texture of the overlay's font once the overlay draws text.
void DebugOverlay_FreeTexture() {}

// least real: pushes the GPU state, switches blending, culling, depth and fog off and draws in an
// orthographic projection of the device size with the overlay's font texture bound.
void DebugOverlay_BeginDraw() {}

// least real: restores the render states, matrices and GPU state that DebugOverlay_BeginDraw saved.
void DebugOverlay_EndDraw() {}
