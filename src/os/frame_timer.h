// The frame timer: a fixed frame rate or the measured interval between ticks.
#pragma once
#include <cstdint>

struct FrameTimer {
    int64_t elapsed;  // µs of the intervals counted while not paused
    int64_t last;     // Timing_Time of the previous tick (or of the reset)
    bool paused;
    double fixedRate; // frames per second; 0 or less: ticks measure the clock
    int64_t interval; // µs of the last tick
};

// The game's timer, set from the header's game speed.
extern FrameTimer g_GameTimer;

// One million divided by the last frame's duration in microseconds.
extern double g_FpsReal;

// Starts over: nothing elapsed, not paused, last at the current time, so the first measured interval
// is not the whole run so far.
void FrameTimer_Reset(FrameTimer* timer);
// Advances by exactly 1 / rate s with a fixed rate, else by the clock; counts it unless paused.
void FrameTimer_Tick(FrameTimer* timer);
// Sets the rate and resets.
void FrameTimer_SetFPS(FrameTimer* timer, double rate);
// The fixed rate; else 1,000,000 / interval once a tick measured one; else 30.
double FrameTimer_GetFPS(const FrameTimer* timer);
