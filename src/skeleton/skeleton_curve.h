// Bézier curves of timeline keys: the curve from (0, 0) to (1, 1) with control points (x1, y1) and
// (x2, y2) maps a key span's share of time p to its share of the value change. Solving x(s) = p per
// apply is costly, so each key keeps a table of y at evenly spaced x made at load, read by straight
// interpolation; a curve too steep for its table is solved at each apply instead.
#pragma once
#include <cstdint>

// Entries of a key's table: y at x = 0, 1/64, …, 1.
constexpr int32_t SKELETON_CURVE_TABLE = 65;
// The most a table may differ from the solved curve; steeper curves are solved.
constexpr float SKELETON_CURVE_TOLERANCE = 1e-3f;

// y where x = p (p in [0, 1]) of the curve c = {x1, y1, x2, y2} with x1 and x2 in [0, 1].
float SkeletonCurve_Solve(const float* c, float p);
// Fills the table of c; true when it stays within the tolerance of the solved curve everywhere.
bool SkeletonCurve_BuildTable(const float* c, float* table);

// y where x = p (p in [0, 1]) from the table.
inline float SkeletonCurve_Lookup(const float* table, float p)
{
    float f = p * float(SKELETON_CURVE_TABLE - 1);
    int32_t k = int32_t(f);
    k = k < 0 ? 0 : k > SKELETON_CURVE_TABLE - 2 ? SKELETON_CURVE_TABLE - 2 : k;
    return table[k] + (table[k + 1] - table[k]) * (f - float(k));
}
