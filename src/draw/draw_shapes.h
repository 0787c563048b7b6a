// Shapes drawn into the vertex batch in the draw alpha at the drawing depth.
#pragma once
#include <cstdint>

// A rectangle with a colour per corner (top-left, top-right, bottom-right, bottom-left), filled unless
// outline is set. Colours are blue-green-red words.
void Draw_RectangleColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1, float y1,
    float x2, float y2);
