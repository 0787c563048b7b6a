// Primitive shapes drawn into the vertex batch with the blank white texture, in the draw colour and alpha
// at the drawing depth, and the circle precision their curves use. Colours are blue-green-red words.
#pragma once
#include <cstdint>

void Draw_Point(float x, float y);
void Draw_PointColour(uint32_t colour, float x, float y);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width);
void Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3);
void Draw_TriangleColour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1, float y1, float x2,
    float y2, float x3, float y3);
void Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2);
// A rectangle with a colour per corner (top-left, top-right, bottom-right, bottom-left).
void Draw_RectangleColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1, float y1,
    float x2, float y2);
void Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2);
// c1 at the centre, c2 on the rim.
void Draw_EllipseColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2);
void Draw_Circle(bool outline, float x, float y, float r);
void Draw_CircleColour(uint32_t c1, uint32_t c2, bool outline, float x, float y, float r);
void Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float xradius, float yradius);
void Draw_RoundRectColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2,
    float xradius, float yradius);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(bool up, float x1, float y1, float x2, float y2);
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
    uint32_t minColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// Below 4 gives 4, above 64 gives 64, otherwise rounded down to a multiple of 4.
void Draw_SetCirclePrecision(int32_t n);
int32_t Draw_GetCirclePrecision();
