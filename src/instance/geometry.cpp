// Plane-geometry tests and their builtins: point in rectangle, triangle and circle, and rectangle against
// rectangle, triangle and circle.
#include "instance/geometry.h"

#include <algorithm>
#include <cmath>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "instance/game_builtins.h"

// Tests points and rectangles against simple shapes and hands the answers to scripts. Each builtin
// reads its arguments as floats in order, runs a test and stores a number through Game_SetReal;
// the point-in-rectangle and point-in-circle tests are written out in their builtins, the others
// call a Geom_ function. Point tests answer 1 or 0, rectangle tests 0, 1 or 2. The triangle test
// for rectangles builds on the one for points. No state is shared, but the treatment of edges
// differs from test to test.
bool Geom_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    float ex = x3 - x1, ey = y3 - y1;
    float fx = x2 - x1, fy = y2 - y1;
    float wx = px - x1, wy = py - y1;
    float ee = ex * ex + ey * ey, ef = ex * fx + ey * fy, ew = ex * wx + ey * wy;
    float ff = fx * fx + fy * fy, fw = fx * wx + fy * wy;
    // Zero when the three corners lie on one line. The finite check also turns away overflowed
    // products, which would make u and v meaningless.
    float denominator = ee * ff - ef * ef;
    if (denominator == 0.0f || !std::isfinite(denominator))
        return false;
    float k = 1.0f / denominator;
    float u = k * (ff * ew - ef * fw);
    float v = k * (ee * fw - ef * ew);
    // For corners (0,0), (4,0), (0,4), the point (1,1) gives u = v = 0.25 and is inside; (2,2)
    // gives 0.5 + 0.5 = 1 and is outside. So the two edges meeting at the first corner belong to
    // the triangle and the opposite edge does not.
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

int Geom_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    float sl = std::min(sx1, sx2), sr = std::max(sx1, sx2), st = std::min(sy1, sy2), sb = std::max(sy1, sy2);
    float dl = std::min(dx1, dx2), dr = std::max(dx1, dx2), dt = std::min(dy1, dy2), db = std::max(dy1, dy2);
    // Must come before the overlap test, which a contained rectangle passes too. A source that
    // surrounds the destination gets 2, not 1.
    if (sl >= dl && sr <= dr && st >= dt && sb <= db)
        return 1;
    if (sl <= dr && sr >= dl && st <= db && sb >= dt)
        return 2;
    return 0;
}

// The least and greatest of the points projected onto (ax, ay).
static void Geom_Project(const float* xs, const float* ys, int n, float ax, float ay, float* lo, float* hi)
{
    *lo = *hi = xs[0] * ax + ys[0] * ay;
    for (int i = 1; i < n; i++) {
        float p = xs[i] * ax + ys[i] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

// Counts the rectangle's corners inside the triangle, and looks for a separating axis when there
// are none.
int Geom_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                             float tx3, float ty3)
{
    const float rx[4] = {x1, x2, x2, x1}, ry[4] = {y1, y1, y2, y2};
    int inside = 0;
    for (int i = 0; i < 4; i++)
        inside += Geom_PointInTriangle(rx[i], ry[i], tx1, ty1, tx2, ty2, tx3, ty3);
    // A triangle is convex, so four corners inside mean the whole rectangle is.
    if (inside == 4)
        return 1;
    if (inside > 0)
        return 2;
    // With no corner inside, the shapes may still cross, or the triangle may lie within the
    // rectangle.
    const float tx[3] = {tx1, tx2, tx3}, ty[3] = {ty1, ty2, ty3};
    // The y axis, the x axis and the normals of the triangle's edges.
    float axes[5][2] = {{0, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (int i = 0; i < 3; i++) {
        int j = (i + 1) % 3;
        // The edge turned by a quarter. Its length is left as it is, since both shapes'
        // projections scale alike.
        axes[2 + i][0] = -(ty[j] - ty[i]);
        axes[2 + i][1] = tx[j] - tx[i];
    }
    for (const auto& axis : axes) {
        float rlo, rhi, tlo, thi;
        Geom_Project(rx, ry, 4, axis[0], axis[1], &rlo, &rhi);
        Geom_Project(tx, ty, 3, axis[0], axis[1], &tlo, &thi);
        // Intervals that merely meet count as a gap. An edge of no length gives the axis (0,0),
        // where all projections are 0, so the answer is apart.
        if (rhi <= tlo || thi <= rlo)
            return 0;
    }
    return 2;
}

int Geom_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r)
{
    // The rectangle's point nearest the centre, found by clamping; this needs x1 <= x2 and y1 <=
    // y2, as the corners are not sorted here.
    float nx = std::min(x2, std::max(x1, cx)), ny = std::min(y2, std::max(y1, cy));
    float r2 = r * r;
    if ((nx - cx) * (nx - cx) + (ny - cy) * (ny - cy) > r2)
        return 0;
    const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    // The rectangle's farthest point from the centre is a corner, so checking the corners settles
    // containment.
    for (int i = 0; i < 4; i++)
        if ((xs[i] - cx) * (xs[i] - cx) + (ys[i] - cy) * (ys[i] - cy) > r2)
            return 2;
    return 1;
}

GAME_BUILTIN(F_PointInRectangle)
{
    (void)self, (void)other, (void)argc;
    float px = ZyGetFloat(args, 0), py = ZyGetFloat(args, 1);
    float x1 = ZyGetFloat(args, 2), y1 = ZyGetFloat(args, 3), x2 = ZyGetFloat(args, 4), y2 = ZyGetFloat(args, 5);
    // Edges count as inside; the corners must come as least, then greatest.
    Game_SetReal(result, x1 <= px && px <= x2 && y1 <= py && py <= y2 ? 1 : 0);
}

GAME_BUILTIN(F_PointInTriangle)
{
    (void)self, (void)other, (void)argc;
    float v[8];
    for (int i = 0; i < 8; i++)
        v[i] = ZyGetFloat(args, i);
    Game_SetReal(result, Geom_PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}

GAME_BUILTIN(F_PointInCircle)
{
    (void)self, (void)other, (void)argc;
    float dx = ZyGetFloat(args, 0) - ZyGetFloat(args, 2), dy = ZyGetFloat(args, 1) - ZyGetFloat(args, 3);
    float r = ZyGetFloat(args, 4);
    // The rim counts as inside, and a negative radius holds nothing.
    Game_SetReal(result, std::sqrt(dx * dx + dy * dy) <= r ? 1 : 0);
}

GAME_BUILTIN(F_RectangleInRectangle)
{
    (void)self, (void)other, (void)argc;
    float v[8];
    for (int i = 0; i < 8; i++)
        v[i] = ZyGetFloat(args, i);
    Game_SetReal(result, Geom_RectangleInRectangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}

GAME_BUILTIN(F_RectangleInTriangle)
{
    (void)self, (void)other, (void)argc;
    float v[10];
    for (int i = 0; i < 10; i++)
        v[i] = ZyGetFloat(args, i);
    Game_SetReal(result, Geom_RectangleInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
}

GAME_BUILTIN(F_RectangleInCircle)
{
    (void)self, (void)other, (void)argc;
    float v[7];
    for (int i = 0; i < 7; i++)
        v[i] = ZyGetFloat(args, i);
    Game_SetReal(result, Geom_RectangleInCircle(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}
