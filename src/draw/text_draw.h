// Text drawing and measuring: lines placed by the alignments and drawn glyph by glyph into the batch, or as
// sprite frames for sprite fonts. The texts are rewritten while they are broken into lines: pass a copy.
#pragma once
#include <cstdint>

// sep < 0: the font's line height; width < 0: no wrapping. Colour and alpha come from the draw state.
void Text_Draw(char* text, int32_t sep, int32_t width, float x, float y);
void Text_DrawTransformed(char* text, int32_t sep, int32_t width, float x, float y, float xscale, float yscale,
    float angle);
// Corner colours c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left, spread over each line.
void Text_DrawColour(char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
    float x, float y, float alpha);
void Text_DrawColourTransformed(char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2, uint32_t c3,
    uint32_t c4, float x, float y, float xscale, float yscale, float angle, float alpha);

// The two measures of a text in the active font, a copy of it broken into lines as the drawing breaks it.
int32_t Text_Width(const char* text, int32_t sep, int32_t width);
int32_t Text_Height(const char* text, int32_t sep, int32_t width);
