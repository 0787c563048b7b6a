// The monotonic clock, based before main, and the sleep routine every wait goes through.
#include "os/timing.h"

#include <time.h>
#include <unistd.h>

// Keeps microsecond time relative to a base taken during static initialisation, and builds the
// sleeps on that same clock. The clock and the sleep call can both be replaced, and the precise
// wait goes through both.
static int64_t s_base;
static int64_t s_startTime;

static int Timing_Usleep(unsigned microseconds) { return usleep(useconds_t(microseconds)); }

static TimingSleepFunction s_sleep = Timing_Usleep;

static int64_t Timing_Monotonic()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t((double(now.tv_sec) * 1000000000.0 + double(now.tv_nsec)) / 1000.0);
}

void Timing_Init()
{
    s_base = Timing_Monotonic();
    s_startTime = s_base;
}

// Other threads only ever read the base, which is set here before any of them starts.
[[maybe_unused]] static const bool s_initialisedEarly = (Timing_Init(), true);

static int64_t s_offset;
static TimingClockFunction s_clock;

int64_t Timing_Time()
{
    // A replacement clock's answer is returned as it is, with neither base nor offset applied.
    if (s_clock)
        return s_clock();
    return Timing_Monotonic() - s_base + s_offset;
}

void Timing_SetClock(TimingClockFunction clock) { s_clock = clock; }

void Timing_SetClockOffset(int64_t microseconds) { s_offset = microseconds; }

int64_t Timing_StartTime() { return s_startTime; }

void Timing_SetSleepFunction(TimingSleepFunction sleep) { s_sleep = sleep ? sleep : Timing_Usleep; }

void Timing_Sleep(int64_t microseconds, bool precise)
{
    if (microseconds <= 0)
        return;
    int64_t left = microseconds < 3000000 ? microseconds : 3000000;
    if (!precise) {
        s_sleep(unsigned(left));
        return;
    }
    int64_t then = Timing_Time();
    // Each pass subtracts the time really spent, so oversleeping shortens the rest: if two sleeps
    // for 2500 take 1100 each, 300 is left for the spin below. Both loops end only as the clock
    // advances.
    while (left > 1000) {
        s_sleep(1000);
        int64_t now = Timing_Time();
        left -= now - then;
        then = now;
    }
    while (left > 0) {
        int64_t now = Timing_Time();
        left -= now - then;
        then = now;
    }
}

void Timing_Delay(int64_t microseconds, bool precise)
{
    Timing_Sleep(microseconds, precise);
}
