// The current calendar time in the chosen time zone.
#include "data/date_current.h"

bool g_DateUseUTC;

static DateClockFunction s_clock;

void Date_SetClock(DateClockFunction clock) { s_clock = clock; }

std::tm Date_CurrentTm()
{
    std::time_t now = s_clock ? s_clock() : std::time(nullptr);
    std::tm out{};
    if (g_DateUseUTC)
        gmtime_r(&now, &out);
    else
        localtime_r(&now, &out);
    return out;
}
