// The frame timer: the fixed frame rate the tick waits for.
#pragma once

struct FrameTimer {
    double fixedRate; // frames per second; 0 when none is set
};

// The game's timer, set from the header's game speed.
extern FrameTimer g_GameTimer;

// One million divided by the last frame's duration in microseconds.
extern double g_FpsReal;
void FrameTimer_SetFPS(FrameTimer* timer, double rate);
// The fixed rate, else 30.
double FrameTimer_GetFPS(const FrameTimer* timer);
