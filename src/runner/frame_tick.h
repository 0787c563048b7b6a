// Frame timing: the main-loop entry, the frame tick and the timing settings it reads.
#pragma once
#include <cstdint>

// The sleep margin in milliseconds (default 10): "-sleepmargin", "@@SleepMargin" and display_set_sleep_margin
// set it, display_get_sleep_margin reports it; the wait does not use it.
extern int32_t g_SleepMargin;

struct FrameClock {
    int64_t lastFrame;     // µs of Timing_Time
    int64_t secondStart;
    int32_t frameCounter;
    int32_t measuredFps;   // frames of the last whole second
    int32_t speed;         // frames per second
    int64_t stepStart;
    int64_t deltaTime;     // µs between the starts of the last two frames
};

extern FrameClock g_FrameClock;


// The wait before a frame: the rest of 1,000,000 / speed µs after `elapsed`, within 0 and 1 s.
int64_t Run_FrameWait(int32_t speed, int64_t elapsed);
// Enters the main loop: running set, the frame clock reset and the "Entering main loop." lines.
void Run_Start();
// One frame: waits out the frame time, draws the frame and acts on the pending room code. Returns
// the speed in frames per second.
int32_t Run_Tick();
