// The monotonic clock, based at the first reading before main, and microsecond sleeps.
#include "core/thread.h"

#include <cerrno>
#include <ctime>

static int64_t Clock_Monotonic()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Taken at the first reading, which a static initialiser makes before main.
static int64_t Clock_Base()
{
    static const int64_t base = Clock_Monotonic();
    return base;
}

[[maybe_unused]] static const int64_t s_baseTakenEarly = Clock_Base();

int64_t Clock_Time()
{
    return Clock_Monotonic() - Clock_Base();
}

void Clock_Sleep(int64_t microseconds, bool precise)
{
    if (microseconds <= 0)
        return;
    if (microseconds > 3000000)
        microseconds = 3000000;
    int64_t end = Clock_Time() + microseconds;
    int64_t coarse = precise ? microseconds - 1000 : microseconds;
    if (coarse > 0) {
        timespec wait{time_t(coarse / 1000000), long(coarse % 1000000) * 1000};
        timespec left;
        while (nanosleep(&wait, &left) != 0 && errno == EINTR)
            wait = left;
    }
    while (precise && Clock_Time() < end) {
    }
}
