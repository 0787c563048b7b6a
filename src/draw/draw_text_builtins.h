// The text and sprite drawing builtins, their registration and the direct forms compiled code calls.
#pragma once
#include <cstdint>

// Declares drawing calls that take plain numbers and text instead of script values, beside the
// function that registers the builtins. The sprite calls are handed an instance, while the text
// calls take neither a font nor an alignment, so both come from state kept between calls and have
// to be set before the text is drawn.
struct RValue;
class CInstance;

// Adds the font, alignment, text and sprite drawing builtins to the builtin table.
void DrawBuiltins_RegisterTextAndSprite();

void F_DrawSetFont(int32_t font);
void F_DrawSetHalign(int32_t align);
void F_DrawSetValign(int32_t align);
void F_DrawSelf(CInstance* self);
void F_DrawSprite(CInstance* self, int32_t sprite, float frame, float x, float y);
void F_DrawSpriteExt(CInstance* self, int32_t sprite, float frame, float x, float y, float xscale, float yscale,
    float angle, uint32_t colour, float alpha);
void F_DrawSpritePart(CInstance* self, int32_t sprite, float frame, float left, float top, float width, float height,
    float x, float y);
void F_DrawText(float x, float y, const char* text);
void F_DrawTextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle);
void F_DrawTextColour(float x, float y, const char* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
    float alpha);
void F_DrawTextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle,
    uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
// sep and width are whole numbers while the position is float, so a fractional width loses its
// fraction on the way in: 120.7 arrives as 120.
void F_DrawTextExtColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
    uint32_t c3, uint32_t c4, float alpha);
void F_DrawTextExtTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
