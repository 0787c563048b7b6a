// The frame timer's fixed rate.
#include "platform/frame_timer.h"

// Holds the game's frame rate; a rate of zero or less reads as 30.
double g_FpsReal;
FrameTimer g_GameTimer;

void FrameTimer_SetFPS(FrameTimer* timer, double rate)
{
    timer->fixedRate = rate;
}

double FrameTimer_GetFPS(const FrameTimer* timer)
{
    return timer->fixedRate > 0.0 ? timer->fixedRate : 30.0;
}
