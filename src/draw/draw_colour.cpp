// The draw colour.
#include "draw/draw_colour.h"

uint32_t g_DefaultDrawColour = 0xFFFFFF;
static uint32_t s_drawColour = 0xFFFFFF;
static float s_drawAlpha = 1.0f;

void Draw_SetColour(uint32_t colour)
{
    s_drawColour = colour;
}

uint32_t Draw_GetColour()
{
    return s_drawColour;
}

void Draw_SetAlpha(float alpha)
{
    s_drawAlpha = alpha;
}

float Draw_GetAlpha()
{
    return s_drawAlpha;
}

// least real: with corner ids on, the corners also get their id bits (0 and 16) for the shaders that read them.
void Draw_QuadColours(uint32_t colour, float alpha, uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3)
{
    float a = alpha * 255.0f;
    uint32_t byte = !(a >= 0.0f) ? 0u : a > 255.0f ? 255u : uint32_t(a);
    uint32_t c = (colour & 0xFFFFFFu) | byte << 24;
    *c0 = *c1 = *c2 = *c3 = c;
}
