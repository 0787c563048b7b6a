// The current calendar time in the chosen time zone.
#include "data/date_current.h"

bool g_DateUseUTC;

std::tm Date_CurrentTm()
{
    std::time_t now = std::time(nullptr);
    std::tm out{};
    if (g_DateUseUTC)
        gmtime_r(&now, &out);
    else
        localtime_r(&now, &out);
    return out;
}
