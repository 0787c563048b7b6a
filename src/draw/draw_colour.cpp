// The draw colour.
#include "draw/draw_colour.h"

uint32_t g_DefaultDrawColour = 0xFFFFFF;
static uint32_t s_drawColour = 0xFFFFFF;

void Draw_SetColour(uint32_t colour)
{
    s_drawColour = colour;
}

uint32_t Draw_GetColour()
{
    return s_drawColour;
}
