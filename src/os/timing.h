// The runtime's one monotonic microsecond clock and its sleeps.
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
