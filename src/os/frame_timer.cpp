// The frame timer the tick advances and everything reporting a frame rate reads.
#include "os/timing.h"

// Turns successive ticks into an interval and a running total of unpaused time.
double g_FpsReal;
FrameTimer g_GameTimer;

void FrameTimer_Reset(FrameTimer* timer)
{
    timer->elapsed = 0;
    timer->last = Timing_Time();
    timer->interval = 0;
    timer->paused = false;
}

void FrameTimer_Tick(FrameTimer* timer)
{
    // At a fixed 60 the step is 16666 µs, the fraction cut off.
    int64_t now = timer->fixedRate > 0.0 ? timer->last + int64_t(1.0 / timer->fixedRate * 1000000.0) : Timing_Time();
    timer->interval = now - timer->last;
    if (!timer->paused)
        timer->elapsed += timer->interval;
    // Moves on while paused too, so the pause is not counted on resuming.
    timer->last = now;
}

void FrameTimer_SetFPS(FrameTimer* timer, double rate)
{
    timer->fixedRate = rate;
    FrameTimer_Reset(timer);
}

double FrameTimer_GetFPS(const FrameTimer* timer)
{
    if (timer->fixedRate > 0.0)
        return timer->fixedRate;
    return timer->interval > 0 ? 1000000.0 / double(timer->interval) : 30.0;
}
