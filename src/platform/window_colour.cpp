// The window colour and the orientations the options allow.
#include "platform/window.h"

static uint32_t s_windowColour = 0xFFFFFFFF;

// Kept opaque: the room drawing clears the window with it as it is.
void Window_SetColour(uint32_t colour)
{
    s_windowColour = colour | 0xFF000000u;
}

uint32_t Window_GetColour()
{
    return s_windowColour & 0xFFFFFFu;
}

bool* Window_AllowedOrientations()
{
    static bool allowed[4] = {true, true, true, true};
    return allowed;
}
