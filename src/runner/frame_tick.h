// Frame timing settings the tick reads.
#pragma once
#include <cstdint>

// Microseconds the tick wakes before a frame is due; "-sleepmargin" and "@@SleepMargin" set it.
extern int32_t g_SleepMargin;
