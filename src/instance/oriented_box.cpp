// Separating-axis tests of rotated boxes: against another box, a point, an ellipse and a segment.
#include "instance/oriented_box.h"

#include <cmath>

namespace {

// Decides whether shapes overlap by looking for an axis on which their projections are apart; one
// such axis is enough to answer no. The box tests take the normals of edges 0 and 1, which do for
// a rectangle because its opposite edges are parallel, then project the corners and compare the
// intervals as floats. Ellipse_ContainsPoint stands apart and puts the point into the ellipse
// equation instead.
struct Axis {
    double x;
    double y;
};

// The unit normal of the edge from corner i to corner i + 1; false for an edge of no length.
bool Box_EdgeAxis(const double* xs, const double* ys, int32_t i, Axis* axis)
{
    double dx = xs[i + 1] - xs[i];
    double dy = ys[i + 1] - ys[i];
    // For the edge (0, 0) to (3, 4) the length is 5 and the normal (-0.8, 0.6). The negated test
    // below also turns away NaN.
    double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0))
        return false;
    *axis = Axis{-dy / length, dx / length};
    return true;
}

// The interval of the points on the axis, each projection taken in double and kept as float.
void Points_Project(const double* xs, const double* ys, int32_t count, Axis axis, float* low, float* high)
{
    // Needs at least one point, which seeds both bounds. Rounding to float lets edges that differ
    // only by double noise count as touching.
    float first = static_cast<float>(xs[0] * axis.x + ys[0] * axis.y);
    *low = *high = first;
    for (int32_t i = 1; i < count; i++) {
        float p = static_cast<float>(xs[i] * axis.x + ys[i] * axis.y);
        if (p < *low)
            *low = p;
        if (p > *high)
            *high = p;
    }
}

// Touching intervals are apart.
bool Intervals_Apart(float lowA, float highA, float lowB, float highB)
{
    return highA <= lowB || lowA >= highB;
}

bool Points_ApartOnAxis(const double* xsA, const double* ysA, int32_t countA, const double* xsB, const double* ysB,
                        int32_t countB, Axis axis)
{
    float lowA, highA, lowB, highB;
    Points_Project(xsA, ysA, countA, axis, &lowA, &highA);
    Points_Project(xsB, ysB, countB, axis, &lowB, &highB);
    return Intervals_Apart(lowA, highA, lowB, highB);
}

}  // namespace

bool OrientedBox_Intersects(const OrientedBox* a, const OrientedBox* b)
{
    const OrientedBox* boxes[2] = {a, b};
    for (const OrientedBox* owner : boxes) {
        for (int32_t edge = 0; edge < 2; edge++) {
            Axis axis;
            if (Box_EdgeAxis(owner->x, owner->y, edge, &axis) && Points_ApartOnAxis(a->x, a->y, 4, b->x, b->y, 4, axis))
                return false;
        }
    }
    return true;
}

bool OrientedBox_ContainsPoint(const OrientedBox* box, double px, double py)
{
    for (int32_t edge = 0; edge < 2; edge++) {
        Axis axis;
        // A box with no width or height has no inside, so here such an edge means false instead of
        // being skipped.
        if (!Box_EdgeAxis(box->x, box->y, edge, &axis))
            return false;
        float low, high;
        Points_Project(box->x, box->y, 4, axis, &low, &high);
        float p = static_cast<float>(px * axis.x + py * axis.y);
        if (!(p > low && p < high))
            return false;
    }
    return true;
}

bool OrientedBox_IntersectsEllipse(const OrientedBox* box, double cx, double cy, double rx, double ry)
{
    // Scaling x by |ry / rx| turns the ellipse into a circle of radius |ry|.
    double k = std::fabs(ry / rx);
    // A zero rx makes k infinite or NaN, and then nothing is hit.
    if (!std::isfinite(k))
        return false;
    // Scaling may skew the box, but opposite edges stay parallel, so two normals still do; they
    // are taken from the scaled corners. With rx 20 and ry 10, k is 0.5 and a corner at x 40 moves
    // to 20.
    OrientedBox scaled = *box;
    for (double& x : scaled.x)
        x *= k;
    double centreX = cx * k;
    double radius = std::fabs(ry);
    for (int32_t edge = 0; edge < 2; edge++) {
        Axis axis;
        if (!Box_EdgeAxis(scaled.x, scaled.y, edge, &axis))
            continue;
        float low, high;
        Points_Project(scaled.x, scaled.y, 4, axis, &low, &high);
        float c = static_cast<float>(centreX * axis.x + cy * axis.y);
        if (c - radius >= high || low >= c + radius)
            return false;
    }
    return true;
}

bool OrientedBox_IntersectsSegment(const OrientedBox* box, double x1, double y1, double x2, double y2)
{
    double xs[3] = {x1, x2, x1};
    double ys[3] = {y1, y2, y1};
    for (int32_t edge = 0; edge < 2; edge++) {
        Axis axis;
        if (Box_EdgeAxis(box->x, box->y, edge, &axis) && Points_ApartOnAxis(box->x, box->y, 4, xs, ys, 2, axis))
            return false;
    }
    // The segment's own normal is the third axis.
    Axis normal;
    // A segment of no length has no normal and is tested as a point on the box axes.
    if (Box_EdgeAxis(xs, ys, 0, &normal) && Points_ApartOnAxis(box->x, box->y, 4, xs, ys, 2, normal))
        return false;
    return true;
}

bool Ellipse_ContainsPoint(int32_t left, int32_t top, int32_t right, int32_t bottom, int64_t px, int64_t py)
{
    // Widened before subtracting, so extreme bounds cannot overflow. Halving drops the remainder:
    // for 0 to 9 the radius and centre are both 4, so x 8 is on the edge and x 9 is outside.
    int64_t hx = (int64_t(right) - left) / 2;
    int64_t hy = (int64_t(bottom) - top) / 2;
    // A side of 0 or 1 halves to 0, which would divide by zero below.
    if (hx == 0 || hy == 0)
        return px >= left && px <= right && py >= top && py <= bottom;
    int64_t cx = (int64_t(left) + right) / 2;
    int64_t cy = (int64_t(top) + bottom) / 2;
    double ey = double(py - cy) / double(hy);
    double ex = double(px - cx) / double(hx);
    return ey * ey + ex * ex <= 1.0;
}
