// The current calendar time, local or UTC as the date builtins chose.
#pragma once
#include <ctime>

// Set: calendar values are UTC; clear (the start): local time.
extern bool g_DateUseUTC;

// The current broken-down time.
std::tm Date_CurrentTm();

// Test seam: the calendar clock Date_CurrentTm reads; null restores time().
typedef std::time_t (*DateClockFunction)();
void Date_SetClock(DateClockFunction clock);
