// Plane-geometry tests in single precision: points, rectangles, triangles and circles.
#pragma once

// Inside when the barycentric u and v are both at least 0 and u + v < 1; a degenerate triangle holds nothing.
bool Geom_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
// 1 when the source rectangle lies inside the destination (edges included), 2 when they overlap otherwise
// (touching counts), 0 when apart; corners in any order.
int Geom_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
// 1 inside, 2 overlapping, 0 apart; a rectangle that only touches the triangle is apart.
int Geom_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                             float tx3, float ty3);
int Geom_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r);
