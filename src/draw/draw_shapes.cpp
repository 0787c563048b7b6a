// Shapes in the vertex batch.
#include "draw/draw_shapes.h"

#include <cmath>

#include "draw/draw_colour.h"
#include "gpu/batch.h"
#include "gpu/transform.h"

namespace {

struct ShapeVertex {
    float x, y, z;
    uint32_t colour;
};

uint32_t Shape_Colour(uint32_t colour)
{
    float alpha = Draw_GetAlpha();
    alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    return (static_cast<uint32_t>(alpha * 255.0f) << 24) | (colour & 0xFFFFFFu);
}

}  // namespace

// least real: untextured vertices without the half-pixel nudge and the corner points of an outline;
// the full version draws a fan or strip of the 24-byte vertex with the blank texture.
void Draw_RectangleColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1, float y1,
    float x2, float y2)
{
    if (!outline) {
        x2 += 1;
        y2 += 1;
    }
    float left = std::fmin(x1, x2), right = std::fmax(x1, x2);
    float top = std::fmin(y1, y2), bottom = std::fmax(y1, y2);
    float z = Graphics_GetDepth();
    ShapeVertex tl = {left, top, z, Shape_Colour(c1)};
    ShapeVertex tr = {right, top, z, Shape_Colour(c2)};
    ShapeVertex br = {right, bottom, z, Shape_Colour(c3)};
    ShapeVertex bl = {left, bottom, z, Shape_Colour(c4)};
    if (outline) {
        auto* v = static_cast<ShapeVertex*>(Graphics_AllocVerts(PR_LINESTRIP, nullptr, VERTEX_LAYOUT_COLOUR, 5));
        if (!v)
            return;
        v[0] = tl, v[1] = tr, v[2] = br, v[3] = bl, v[4] = tl;
        return;
    }
    auto* v = static_cast<ShapeVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_COLOUR, 6));
    if (!v)
        return;
    v[0] = tl, v[1] = tr, v[2] = br, v[3] = br, v[4] = bl, v[5] = tl;
}
