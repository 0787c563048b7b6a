// The current draw colour and alpha, the default colour it returns to at game start, and quad corner colours.
#pragma once
#include <cstdint>

extern uint32_t g_DefaultDrawColour;

void Draw_SetColour(uint32_t colour);
uint32_t Draw_GetColour();
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
// The colour with alpha byte trunc(alpha × 255) clamped to 0..255, for the four corners of a quad
// (top-left, top-right, bottom-right, bottom-left).
void Draw_QuadColours(uint32_t colour, float alpha, uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3);
