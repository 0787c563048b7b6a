// The draw state: the current draw colour and alpha, the default colour it returns to, the corner-id flag,
// quad corner colours, colour packing and clearing the target.
#pragma once
#include <cstdint>

// The default draw colour (24 bits; the options of the game data may replace it).
extern uint32_t g_DefaultDrawColour;

// Colour and alpha to their defaults.
void Draw_ResetColour();
// Keeps the alpha byte and replaces the 24 colour bits.
void Draw_SetColour(uint32_t colour);
// The colour with the alpha byte in bits 24-31.
uint32_t Draw_GetColour();
// Clamped to [0, 1] (NaN counts as 0), times 255 truncated into the alpha byte.
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
uint32_t DrawColour_GetAlphaByte();
// colour & 0xFFFFFF with the draw alpha byte on top.
uint32_t DrawColour_WithAlpha(uint32_t colour);

void DrawColour_SetCornerIds(bool on);
bool DrawColour_GetCornerIds();
// The colour with alpha byte trunc(alpha × 255) clamped to 0..255, for the four corners of a quad
// (top-left, top-right, bottom-right, bottom-left); with corner ids the lowest bits of red and blue carry
// the corner number.
void Draw_QuadColours(uint32_t colour, float alpha, uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3);

// Clear colour, depth and stencil of the current target; colour32 carries its alpha.
void Draw_Clear(uint32_t colour32);
void Draw_ClearAlpha(uint32_t colour, float alpha);
