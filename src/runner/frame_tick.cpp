// Frame timing settings.
#include "runner/frame_tick.h"

int32_t g_SleepMargin;
