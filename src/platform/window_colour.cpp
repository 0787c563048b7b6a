// The window colour and the orientation hook.
#include "platform/window_colour.h"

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

void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped)
{
    (void)landscape;
    (void)portrait;
    (void)landscapeFlipped;
    (void)portraitFlipped;
}
