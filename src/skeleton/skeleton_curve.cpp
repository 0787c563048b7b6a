// Bézier key curves: the solve of x(s) = p by Newton steps kept inside a shrinking bracket, and the
// y-by-x table with its accuracy measured against the solve between its entries.
#include "skeleton/skeleton_curve.h"

#include <cmath>

namespace {

double SkeletonCurve_Coord(double a, double b, double s)
{
    double m = 1 - s;
    return 3 * m * m * s * a + 3 * m * s * s * b + s * s * s;
}

double SkeletonCurve_Slope(double a, double b, double s)
{
    double m = 1 - s;
    return 3 * m * m * a + 6 * m * s * (b - a) + 3 * s * s * (1 - b);
}

// The parameter where x = p, starting from the guess. x(s) rises from 0 to 1 when both x control
// points lie in [0, 1], so the root stays bracketed.
double SkeletonCurve_Parameter(double x1, double x2, double p, double guess)
{
    double lo = 0, hi = 1, s = guess;
    for (int i = 0; i < 64; i++) {
        double x = SkeletonCurve_Coord(x1, x2, s) - p;
        if (std::fabs(x) < 1e-12)
            break;
        if (x < 0)
            lo = s;
        else
            hi = s;
        double d = SkeletonCurve_Slope(x1, x2, s);
        double next = d > 1e-12 ? s - x / d : lo - 1;
        s = next > lo && next < hi ? next : (lo + hi) / 2;
        if (hi - lo < 1e-12)
            break;
    }
    return s;
}

}  // namespace

float SkeletonCurve_Solve(const float* c, float p)
{
    double q = p < 0 ? 0 : p > 1 ? 1 : double(p);
    return float(SkeletonCurve_Coord(c[1], c[3], SkeletonCurve_Parameter(c[0], c[2], q, q)));
}

bool SkeletonCurve_BuildTable(const float* c, float* table)
{
    const int32_t steps = SKELETON_CURVE_TABLE - 1;
    double s = 0;
    for (int32_t k = 0; k <= steps; k++) {
        s = SkeletonCurve_Parameter(c[0], c[2], double(k) / steps, s);
        table[k] = float(SkeletonCurve_Coord(c[1], c[3], s));
    }
    // Straight interpolation errs most between entries: measured at quarter points of every span.
    double worst = 0;
    s = 0;
    for (int32_t k = 0; k < steps; k++)
        for (int32_t q = 1; q < 4; q++) {
            double x = (k + q / 4.0) / steps;
            s = SkeletonCurve_Parameter(c[0], c[2], x, s);
            double exact = SkeletonCurve_Coord(c[1], c[3], s);
            double error = std::fabs(exact - SkeletonCurve_Lookup(table, float(x)));
            worst = error > worst ? error : worst;
        }
    return worst <= SKELETON_CURVE_TOLERANCE;
}
