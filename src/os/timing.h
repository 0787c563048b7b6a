// The runtime's one monotonic microsecond clock, its sleeps, and the frame timer that counts frames by it.
#pragma once
#include <cstdint>

// Bases the clock at the current monotonic time (a static initialiser does it before main) and keeps
// that absolute time as the start time.
void Timing_Init();
// Microseconds since Timing_Init.
int64_t Timing_Time();
// The absolute monotonic microseconds at Timing_Init, which seeds mixing the time into random seeds.
int64_t Timing_StartTime();
// Waits that long, capped at 3 s. Not precise: one usleep. Precise: 1 ms sleeps while more than 1 ms is
// left, then a spin on the clock to the deadline.
void Timing_Sleep(int64_t microseconds, bool precise);

// Test seam: moves the clock forward (or back) by that many microseconds from now on; 0 restores it.
void Timing_SetClockOffset(int64_t microseconds);

// Test seam: the clock Timing_Time answers with (microseconds); null restores the monotonic clock.
typedef int64_t (*TimingClockFunction)();
void Timing_SetClock(TimingClockFunction clock);

// Test seam: the sleep call the waits use; null restores usleep.
typedef int (*TimingSleepFunction)(unsigned microseconds);
void Timing_SetSleepFunction(TimingSleepFunction sleep);

void Timing_Delay(int64_t microseconds, bool precise);

// The frame timer: a fixed frame rate or the measured interval between ticks.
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
