// The runtime's clock and sleeps: the ground floor's monotonic clock under the platform's names.
#include "platform/timing.h"

#include "core/clock.h"

int64_t Timing_Time()
{
    return Clock_Time();
}

void Timing_Sleep(int64_t microseconds, bool precise)
{
    Clock_Sleep(microseconds, precise);
}
