// Shapes in the vertex batch. Points, lines, triangles, arrows, buttons and outlines are nudged by 0.01
// so that they land on pixel centres the way the rasteriser expects.
#include "draw/draw_shapes.h"

#include <cmath>

#include "core/numbers.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"

namespace {

// Turns points, lines, polygons, curves and bars into vertices written straight into memory handed
// out by the batch. The plain functions read the draw colour once and pass it to their colour
// forms, which combine each colour with the draw alpha and add the drawing depth. Ellipses,
// circles and rounded rectangles share one table of cosines and sines, which must be filled before
// it is read. A shape whose vertices cannot be reserved is dropped without an error.
constexpr float NUDGE = 0.01f;
constexpr int32_t MAX_PRECISION = 64;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t GREY = 0x808080;

// Untextured vertex for points, lines and ellipses. It is written over VERTEX_LAYOUT_COLOUR
// memory, so its fields cannot be moved without changing that layout too.
struct ShapeVertex {
    float x, y, z;
    uint32_t colour;
};

// Points of a unit circle, valid from index 0 to precision inclusive. The last entry is the first
// again after a full turn, so loops can read k + 1 without wrapping. A precision of 0 means not
// filled yet.
struct CircleTables {
    int32_t precision;
    float cosines[MAX_PRECISION + 1];
    float sines[MAX_PRECISION + 1];
};

CircleTables s_circle;

// Null means that nothing was reserved, so each caller tests for it before writing; otherwise the
// caller must fill all count vertices.
ShapeVertex* Shape_Alloc(int32_t kind, int32_t count)
{
    return static_cast<ShapeVertex*>(Graphics_AllocVerts(kind, nullptr, VERTEX_LAYOUT_COLOUR, count));
}

BatchVertex* Shape_AllocTextured(int32_t kind, int32_t count)
{
    return static_cast<BatchVertex*>(Graphics_AllocVerts(kind, g_Graphics.whiteTexture, VERTEX_LAYOUT_TEXTURED,
        count));
}

// Colour comes before position here, unlike in ShapeVertex.
void Shape_Put(BatchVertex* v, float x, float y, float z, uint32_t colour)
{
    *v = BatchVertex{0.0f, 0.0f, colour, x, y, z};
}

// A whole-numbered far edge moves by 0.01 so that the last column or row is covered.
float Shape_FarEdge(float value)
{
    return value == std::floor(value) ? value + NUDGE : value;
}

// c1 and c2 in the draw alpha, the rim points from the circle tables.
void Shape_Ellipse(uint32_t c1, uint32_t c2, bool outline, float cx, float cy, float rx, float ry)
{
    // Read without a check, so the tables must already be filled; Draw_EllipseColour sees to that.
    const int32_t n = s_circle.precision;
    const float z = Graphics_GetDepth();
    const uint32_t centre = DrawColour_WithAlpha(c1), rim = DrawColour_WithAlpha(c2);
    if (outline) {
        // Entry n lies where entry 0 does, so n + 1 points close the strip. c1 plays no part in an
        // outline.
        ShapeVertex* v = Shape_Alloc(PR_LINESTRIP, n + 1);
        if (v == nullptr)
            return;
        for (int32_t k = 0; k <= n; k++)
            v[k] = {cx + s_circle.cosines[k] * rx, cy + s_circle.sines[k] * ry, z, rim};
        return;
    }
    ShapeVertex* v = Shape_Alloc(PR_TRIANGLELIST, n * 3);
    if (v == nullptr)
        return;
    for (int32_t k = 0; k < n; k++) {
        v[k * 3] = {cx, cy, z, centre};
        v[k * 3 + 1] = {cx + s_circle.cosines[k] * rx, cy + s_circle.sines[k] * ry, z, rim};
        v[k * 3 + 2] = {cx + s_circle.cosines[k + 1] * rx, cy + s_circle.sines[k + 1] * ry, z, rim};
    }
}

}  // namespace

void Draw_SetCirclePrecision(int32_t n)
{
    // Masking with ~3 clears the two low bits, so 30 gives 28. A multiple of 4 puts the quarter
    // turns exactly on table entries, which the corners of Draw_RoundRectColour rely on.
    n = n < 4 ? 4 : n > MAX_PRECISION ? MAX_PRECISION : n & ~3;
    s_circle.precision = n;
    constexpr float PI = 3.1415927f;
    for (int32_t k = 0; k <= n; k++) {
        const float angle = 2.0f * PI * float(k) / float(n);
        s_circle.cosines[k] = std::cos(angle);
        s_circle.sines[k] = std::sin(angle);
    }
}

int32_t Draw_GetCirclePrecision()
{
    // The curve functions also call this for its side effect: it fills the tables if no precision
    // was set before.
    if (s_circle.precision == 0)
        Draw_InitCirclePrecision();
    return s_circle.precision;
}

void Draw_InitCirclePrecision()
{
    Draw_SetCirclePrecision(24);
}

void Draw_Point(float x, float y)
{
    Draw_PointColour(Draw_GetColour(), x, y);
}

void Draw_PointColour(uint32_t colour, float x, float y)
{
    ShapeVertex* v = Shape_Alloc(PR_POINTLIST, 1);
    if (v != nullptr)
        v[0] = {x + NUDGE, y + NUDGE, Graphics_GetDepth(), DrawColour_WithAlpha(colour)};
}

void Draw_Line(float x1, float y1, float x2, float y2)
{
    const uint32_t c = Draw_GetColour();
    Draw_LineColour(c, c, x1, y1, x2, y2);
}

void Draw_LineColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2)
{
    ShapeVertex* v = Shape_Alloc(PR_LINELIST, 2);
    if (v == nullptr)
        return;
    const float z = Graphics_GetDepth();
    v[0] = {x1 + NUDGE, y1 + NUDGE, z, DrawColour_WithAlpha(c1)};
    v[1] = {x2 + NUDGE, y2 + NUDGE, z, DrawColour_WithAlpha(c2)};
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    const uint32_t c = Draw_GetColour();
    Draw_LineWidthColour(c, c, x1, y1, x2, y2, width);
}

void Draw_LineWidthColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line of no length has no direction and would divide by zero below.
    if (!(length != 0.0f))
        return;
    const float X1 = x1 + NUDGE, Y1 = y1 + NUDGE, X2 = x2 + NUDGE, Y2 = y2 + NUDGE;
    const float h = width / 2.0f;
    // (dx, dy) is the direction scaled to half the width, and (-dy, dx) is that turned by a
    // quarter. From (0, 0) to (10, 0) with width 4, h is 2, dx 2 and dy 0, so the corners lie 2 to
    // either side of the line.
    const float dx = (X2 - X1) * h / length, dy = (Y2 - Y1) * h / length;
    ShapeVertex* v = Shape_Alloc(PR_TRIANGLEFAN, 4);
    if (v == nullptr)
        return;
    const float z = Graphics_GetDepth();
    const uint32_t a = DrawColour_WithAlpha(c1), b = DrawColour_WithAlpha(c2);
    v[0] = {X1 - dy, Y1 + dx, z, a};
    v[1] = {X2 - dy, Y2 + dx, z, b};
    v[2] = {X2 + dy, Y2 - dx, z, b};
    v[3] = {X1 + dy, Y1 - dx, z, a};
}

void Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const uint32_t c = Draw_GetColour();
    Draw_TriangleColour(c, c, c, outline, x1, y1, x2, y2, x3, y3);
}

void Draw_TriangleColour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1, float y1, float x2,
    float y2, float x3, float y3)
{
    BatchVertex* v = Shape_AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLELIST, outline ? 4 : 3);
    if (v == nullptr)
        return;
    const float z = Graphics_GetDepth();
    Shape_Put(&v[0], x1 + NUDGE, y1 + NUDGE, z, DrawColour_WithAlpha(c1));
    Shape_Put(&v[1], x2 + NUDGE, y2 + NUDGE, z, DrawColour_WithAlpha(c2));
    Shape_Put(&v[2], x3 + NUDGE, y3 + NUDGE, z, DrawColour_WithAlpha(c3));
    if (outline)
        v[3] = v[0];
}

void Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2)
{
    const uint32_t c = Draw_GetColour();
    Draw_RectangleColour(c, c, c, c, outline, x1, y1, x2, y2);
}

void Draw_RectangleColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1, float y1,
    float x2, float y2)
{
    // The filled area includes its far corner: x2 = 20 becomes 21 here and 21.01 in Shape_FarEdge.
    // An outline at 20 becomes 20.01, which is no longer whole and stays so.
    if (outline) {
        x1 += NUDGE, y1 += NUDGE, x2 += NUDGE, y2 += NUDGE;
    } else {
        x2 += 1.0f, y2 += 1.0f;
    }
    const float left = std::fmin(x1, x2), top = std::fmin(y1, y2);
    const float right = Shape_FarEdge(std::fmax(x1, x2)), bottom = Shape_FarEdge(std::fmax(y1, y2));
    const float z = Graphics_GetDepth();
    const uint32_t tl = DrawColour_WithAlpha(c1), tr = DrawColour_WithAlpha(c2), br = DrawColour_WithAlpha(c3),
                   bl = DrawColour_WithAlpha(c4);
    // The fifth vertex repeats the first. It closes the strip of an outline and adds only an empty
    // triangle to the fan.
    BatchVertex* v = Shape_AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, 5);
    if (v == nullptr)
        return;
    Shape_Put(&v[0], left, top, z, tl);
    Shape_Put(&v[1], right, top, z, tr);
    Shape_Put(&v[2], right, bottom, z, br);
    Shape_Put(&v[3], left, bottom, z, bl);
    Shape_Put(&v[4], left, top, z, tl);
    if (!outline)
        return;
    // Separate points cover the corner pixels, which line rasterising may leave out at the ends of
    // a segment.
    BatchVertex* p = Shape_AllocTextured(PR_POINTLIST, 4);
    if (p == nullptr)
        return;
    Shape_Put(&p[0], left, top, z, tl);
    Shape_Put(&p[1], right, top, z, tr);
    Shape_Put(&p[2], right, bottom, z, br);
    Shape_Put(&p[3], left, bottom, z, bl);
}

void Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2)
{
    const uint32_t c = Draw_GetColour();
    Draw_EllipseColour(c, c, outline, x1, y1, x2, y2);
}

void Draw_EllipseColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2)
{
    Draw_GetCirclePrecision();
    Shape_Ellipse(c1, c2, outline, (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, std::fabs(x1 - x2) / 2.0f,
        std::fabs(y1 - y2) / 2.0f);
}

void Draw_Circle(bool outline, float x, float y, float r)
{
    const uint32_t c = Draw_GetColour();
    Draw_CircleColour(c, c, outline, x, y, r);
}

void Draw_CircleColour(uint32_t c1, uint32_t c2, bool outline, float x, float y, float r)
{
    // With x = 50 and r = 10 the box runs from 40 to 60, which comes back as centre 50 and radius
    // 10.
    Draw_EllipseColour(c1, c2, outline, x - r, y - r, x + r, y + r);
}

void Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float xradius, float yradius)
{
    const uint32_t c = Draw_GetColour();
    Draw_RoundRectColour(c, c, outline, x1, y1, x2, y2, xradius, yradius);
}

void Draw_RoundRectColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2,
    float xradius, float yradius)
{
    const int32_t n = Draw_GetCirclePrecision();
    const float left = std::fmin(x1, x2), top = std::fmin(y1, y2);
    const float right = Shape_FarEdge(std::fmax(x1, x2)), bottom = Shape_FarEdge(std::fmax(y1, y2));
    const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
    const float w = right - left, h = bottom - top;
    if (xradius > w)
        xradius = w;
    if (yradius > h)
        yradius = h;
    // The radius arguments act as the full width and height of the corner ellipse and are halved
    // here. With w = 100 and xradius = 20, rx is 10 and ex is 40, so the arc centres lie 10 in
    // from the sides.
    const float ex = w / 2.0f - xradius / 2.0f, ey = h / 2.0f - yradius / 2.0f;
    const float rx = xradius / 2.0f, ry = yradius / 2.0f;
    // One centre, four arcs of n / 4 + 1 points and one closing point; for n = 24 that is 30.
    BatchVertex* v = Shape_AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, n + 6);
    if (v == nullptr)
        return;
    const float z = Graphics_GetDepth();
    const uint32_t centre = DrawColour_WithAlpha(c1), rim = DrawColour_WithAlpha(c2);
    Shape_Put(&v[0], cx, cy, z, centre);
    const float arcX[4] = {cx + ex, cx - ex, cx - ex, cx + ex};
    const float arcY[4] = {cy + ey, cy + ey, cy - ey, cy - ey};
    int32_t out = 1;
    for (int32_t quarter = 0; quarter < 4; quarter++) {
        // Both ends are included, so entry 6 of 24 ends one arc and starts the next around another
        // centre. The step between those two points is a straight side.
        for (int32_t k = quarter * n / 4; k <= (quarter + 1) * n / 4; k++)
            Shape_Put(&v[out++], arcX[quarter] + s_circle.cosines[k] * rx, arcY[quarter] + s_circle.sines[k] * ry,
                z, rim);
    }
    v[out] = v[1];
    // Without this the strip would begin with a line from the centre.
    if (outline)
        v[0] = v[1];
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (!(length != 0.0f))
        return;
    Draw_Line(x1, y1, x2, y2);
    const float s = std::fmin(size, length);
    const float a = (x2 - x1) * s / length, b = (y2 - y1) * s / length;
    BatchVertex* v = Shape_AllocTextured(PR_TRIANGLELIST, 3);
    if (v == nullptr)
        return;
    const float z = Graphics_GetDepth();
    const uint32_t c = DrawColour_WithAlpha(Draw_GetColour());
    // (a, b) leads back from the tip along the line, and a third of it goes sideways. For (0, 0)
    // to (30, 0) with size 12, the tip is (30, 0) and the base corners are (18, 4) and (18, -4),
    // before the nudge.
    Shape_Put(&v[0], x2 - a - b / 3.0f + NUDGE, y2 - b + a / 3.0f + NUDGE, z, c);
    Shape_Put(&v[1], x2 + NUDGE, y2 + NUDGE, z, c);
    Shape_Put(&v[2], x2 - a + b / 3.0f + NUDGE, y2 - b - a / 3.0f + NUDGE, z, c);
}

void Draw_Button(bool up, float x1, float y1, float x2, float y2)
{
    // Two triangles split along the diagonal from bottom left to top right give the lit and shaded
    // edges. The face is drawn after them, inset by 2, and leaves only a rim of them showing.
    BatchVertex* v = Shape_AllocTextured(PR_TRIANGLELIST, 6);
    if (v != nullptr) {
        const float z = Graphics_GetDepth();
        const uint32_t light = DrawColour_WithAlpha(up ? WHITE : GREY), dark = DrawColour_WithAlpha(up ? GREY : WHITE);
        Shape_Put(&v[0], x1 + NUDGE, y1 + NUDGE, z, light);
        Shape_Put(&v[1], x2 + NUDGE, y1 + NUDGE, z, light);
        Shape_Put(&v[2], x1 + NUDGE, y2 + NUDGE, z, light);
        Shape_Put(&v[3], x1 + NUDGE, y2 + NUDGE, z, dark);
        Shape_Put(&v[4], x2 + NUDGE, y1 + NUDGE, z, dark);
        Shape_Put(&v[5], x2 + NUDGE, y2 + NUDGE, z, dark);
    }
    Draw_Rectangle(false, x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f);
}

// Blends the three colour bytes separately. t must lie from 0 to 1, or a byte could overflow into
// its neighbour. 0 and 255 at t = 0.5 give 127.5, which rounds to 128 in the default rounding
// mode.
static uint32_t Healthbar_Blend(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const float ca = float(a >> shift & 0xFF), cb = float(b >> shift & 0xFF);
        out |= uint32_t(std::nearbyint(ca * (1.0f - t) + cb * t)) << shift;
    }
    return out;
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
    uint32_t minColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack) {
        Draw_RectangleColour(backColour, backColour, backColour, backColour, false, x1, y1, x2, y2);
        if (showBorder)
            Draw_RectangleColour(BLACK, BLACK, BLACK, BLACK, true, x1, y1, x2, y2);
    }
    // The negated test also turns a NaN into 0.
    amount = !(amount > 0.0f) ? 0.0f : amount > 100.0f ? 100.0f : amount;
    if (amount == 0.0f)
        return;
    const float rx = amount / 100.0f * (x2 - x1), ry = amount / 100.0f * (y2 - y1);
    // The bar is cut to length from one side: it starts at x2 for 1, y1 for 2, y2 for 3 and x1
    // otherwise. From 0 to 200 with amount 75, rx is 150, so direction 1 covers 50 to 200.
    switch (direction) {
    case 1: x1 = x2 - rx; break;
    case 2: y2 = y1 + ry; break;
    case 3: y1 = y2 - ry; break;
    default: x2 = x1 + rx; break;
    }
    const uint32_t mid = Colour_Merge(minColour, maxColour, 0.5f);
    // Two ramps meet at mid: 75 lies halfway from mid to maxColour, 25 halfway from minColour to
    // mid, and 50 exactly on mid.
    const uint32_t colour = amount > 50.0f ? Healthbar_Blend(mid, maxColour, (amount - 50.0f) / 50.0f)
                                           : Healthbar_Blend(minColour, mid, amount / 50.0f);
    Draw_RectangleColour(colour, colour, colour, colour, false, x1, y1, x2, y2);
    // This border surrounds the filled part only; the one above surrounds the whole area.
    if (showBorder)
        Draw_RectangleColour(BLACK, BLACK, BLACK, BLACK, true, x1, y1, x2, y2);
}
