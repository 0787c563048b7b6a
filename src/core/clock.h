// The monotonic microsecond clock and microsecond sleeps.
#pragma once
#include <cstdint>

// Microseconds of the monotonic system clock since start-up.
int64_t Clock_Time();
// Sleeps that long, capped at 3 seconds; precise sleeping spins for the last millisecond.
void Clock_Sleep(int64_t microseconds, bool precise);
