// Drawing sprites: frames of bitmap, vector, skeleton and nine-slice sprites, plain, transformed, stretched,
// cropped, four-cornered and tiled.
#pragma once
#include <cstdint>

// Declares free functions that take the sprite as their first argument and draw it in different
// ways: at a point, from an instance, stretched to a size, as a part of a frame, to four given
// corners or tiled. Placement comes in as plain arguments, except in the two instance forms, which
// take an instance instead. CSprite and CInstance are only forward-declared here, so code that
// looks inside them needs their own headers.
class CInstance;
class CSprite;

// The runtime error of the draws that cannot draw a sprite with an enabled nine-slice.
constexpr const char* SPRITE_NINESLICE_REFUSED =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// The frame is a float here and a whole number in the other draws that take one, so a fractional
// image index can be passed unrounded.
void SpriteDraw_Draw(CSprite* sprite, uint32_t colour, float frame, float x, float y, float xScale, float yScale,
    float angle, float alpha);
void SpriteDraw_DrawSimple(CSprite* sprite, int32_t frame, float x, float y);
void SpriteDraw_DrawInstance(CSprite* sprite, CInstance* instance);
void SpriteDraw_DrawInstanceSimple(CSprite* sprite, CInstance* instance);
void SpriteDraw_DrawStretched(CSprite* sprite, int32_t frame, uint32_t colour, float x, float y, float width,
    float height, float alpha);
void SpriteDraw_DrawPart(CSprite* sprite, int32_t frame, uint32_t colour, float left, float top, float width,
    float height, float x, float y, float xScale, float yScale, float alpha);
void SpriteDraw_DrawGeneral(CSprite* sprite, int32_t frame, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
    float left, float top, float width, float height, float x, float y, float xScale, float yScale, float angle,
    float alpha);
void SpriteDraw_DrawPos(CSprite* sprite, int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2,
    float x3, float y3, float x4, float y4, float alpha);
void SpriteDraw_DrawTiled(CSprite* sprite, int32_t frame, bool tileH, bool tileV, uint32_t colour, float x, float y,
    float xScale, float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);
void SpriteDraw_DrawTiledVector(CSprite* sprite, int32_t frame, bool tileH, bool tileV, uint32_t colour, float x,
    float y, float xScale, float yScale, float areaLeft, float areaTop, float areaWidth, float areaHeight,
    float alpha);
