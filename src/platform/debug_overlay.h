// The debug overlay's counters, frame timing and end-of-frame hook.
#pragma once
#include <cstdint>

struct DebugOverlayState {
    int64_t frameStart;      // clock at the last frame start, microseconds
    int64_t lastFrameTime;   // microseconds between the last two frame starts
    int64_t frames;          // frames started
    int64_t endFrameHooks;   // end-of-frame hooks run
    int32_t batches;         // batches of the last finished frame
    int64_t timingBars;      // timing bars opened
    bool timingInitialised;
};

extern DebugOverlayState g_DebugOverlay;

void DebugOverlay_InitTiming();
void DebugOverlay_StartFrame();
void DebugOverlay_Draw(int32_t batches);
void DebugOverlay_EndFrameHook();
void DebugOverlay_BeginBar(const char* name, uint32_t colour);
void DebugOverlay_EndBar();
// Frees the overlay's font texture; nothing while it has none.
void DebugOverlay_FreeTexture();
// Set up, and restore, the drawing state of the overlay and of the virtual keys.
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
