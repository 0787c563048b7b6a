// Rotated boxes and the separating-axis tests between them and points, ellipses and segments.
#pragma once
#include <cstdint>

// Four corners in ring order.
struct OrientedBox {
    double x[4];
    double y[4];
};

// Touching boxes are apart.
bool OrientedBox_Intersects(const OrientedBox* a, const OrientedBox* b);
// Strictly inside.
bool OrientedBox_ContainsPoint(const OrientedBox* box, double px, double py);
// The ellipse of centre (cx, cy) and radii rx, ry, axis-aligned.
bool OrientedBox_IntersectsEllipse(const OrientedBox* box, double cx, double cy, double rx, double ry);
bool OrientedBox_IntersectsSegment(const OrientedBox* box, double x1, double y1, double x2, double y2);
// The point against the ellipse inscribed in the integer rectangle; a rectangle one pixel wide or high
// answers as the rectangle.
bool Ellipse_ContainsPoint(int32_t left, int32_t top, int32_t right, int32_t bottom, int64_t px, int64_t py);
