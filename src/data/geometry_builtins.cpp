// Geometry builtins: distances, directions, dot products, length-and-direction parts, angle differences.
// Most compute in single precision, and their last digits are part of what scripts see.
#include <cmath>

#include "core/builtin_record.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"

// Computes distances, directions and products for scripts, with angles in degrees and y growing
// downward, so 90 points up and 270 down. The builtins read their arguments in order, compute
// directly or through the plain float functions, and store through MathResult_Real. The two plain
// dot products work in double, the rest in float. Regrouping a sum or a division can change the
// float rounding and so the value a script receives.
constexpr float MATH_PI_FLOAT = 3.1415927f;

float F_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    // Vertical directions are answered exactly instead of through a rounded atan2f, and two equal
    // points give 0.
    if (dx == 0.0f)
        return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    float a = atan2f(dy, dx) * 180.0f / MATH_PI_FLOAT;
    // Turns the angle from atan2f, which grows toward positive y, into one that grows upward. From
    // (0,0) to (1,1) a is 45 and the result 315; to (1,-1) a is -45 and the result 45. Subtracting
    // from 0.0f keeps a zero angle from becoming negative zero.
    return a > 0.0f ? 360.0f - a : 0.0f - a;
}

// Within 0.0001 of a whole number the whole number is returned.
static float Math_SnapWhole(float v)
{
    float whole;
    // modff cuts toward zero, so the fraction has the sign of v, hence the fabsf. 5.00003 becomes
    // 5, while 4.99997 has a fraction of 0.99997 and is returned unchanged.
    float fraction = modff(v, &whole);
    return fabsf(fraction) < 0.0001f ? whole : v;
}

float F_LengthdirX(float length, float direction)
{
    // The rounded pi leaves a small remainder at right angles: length 100 at direction 90 comes to
    // a few millionths below zero, which the snap removes.
    return Math_SnapWhole(length * cosf(direction * MATH_PI_FLOAT / 180.0f));
}

float F_LengthdirY(float length, float direction)
{
    // Negated because y grows downward: length 10 at direction 90 gives -10.
    return Math_SnapWhole(-(length * sinf(direction * MATH_PI_FLOAT / 180.0f)));
}

void F_PointDistance(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = ZyGetFloat(args, 0), y1 = ZyGetFloat(args, 1);
    float x2 = ZyGetFloat(args, 2), y2 = ZyGetFloat(args, 3);
    float dx = x2 - x1, dy = y2 - y1;
    MathResult_Real(result, sqrtf(dy * dy + dx * dx));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = ZyGetFloat(args, 0), y1 = ZyGetFloat(args, 1), z1 = ZyGetFloat(args, 2);
    float x2 = ZyGetFloat(args, 3), y2 = ZyGetFloat(args, 4), z2 = ZyGetFloat(args, 5);
    float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    MathResult_Real(result, sqrtf(dz * dz + (dy * dy + dx * dx)));
}

void F_PointDirectionBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = ZyGetFloat(args, 0), y1 = ZyGetFloat(args, 1);
    float x2 = ZyGetFloat(args, 2), y2 = ZyGetFloat(args, 3);
    MathResult_Real(result, F_PointDirection(x1, y1, x2, y2));
}

void F_LengthdirXBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float length = ZyGetFloat(args, 0);
    MathResult_Real(result, F_LengthdirX(length, ZyGetFloat(args, 1)));
}

void F_LengthdirYBuiltin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float length = ZyGetFloat(args, 0);
    MathResult_Real(result, F_LengthdirY(length, ZyGetFloat(args, 1)));
}

void F_DotProduct(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Read as double, unlike in the normalised versions, so large coordinates keep more digits.
    double x1 = ZyGetReal(args, 0), y1 = ZyGetReal(args, 1);
    double x2 = ZyGetReal(args, 2), y2 = ZyGetReal(args, 3);
    MathResult_Real(result, y2 * y1 + x2 * x1);
}

void F_DotProduct3D(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double x1 = ZyGetReal(args, 0), y1 = ZyGetReal(args, 1), z1 = ZyGetReal(args, 2);
    double x2 = ZyGetReal(args, 3), y2 = ZyGetReal(args, 4), z2 = ZyGetReal(args, 5);
    MathResult_Real(result, z2 * z1 + (y2 * y1 + x2 * x1));
}

// A zero-length vector gives the float division's NaN, without a message.
void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = ZyGetFloat(args, 0), y1 = ZyGetFloat(args, 1);
    float x2 = ZyGetFloat(args, 2), y2 = ZyGetFloat(args, 3);
    float dot = y1 * y2 + x1 * x2;
    // Divides by the product of both lengths, which leaves the cosine of the angle between them:
    // (3,4) and (4,3) give 24 / (5 * 5) = 0.96.
    MathResult_Real(result, dot / (sqrtf(y1 * y1 + x1 * x1) * sqrtf(y2 * y2 + x2 * x2)));
}

void F_DotProduct3DNormalised(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = ZyGetFloat(args, 0), y1 = ZyGetFloat(args, 1), z1 = ZyGetFloat(args, 2);
    float x2 = ZyGetFloat(args, 3), y2 = ZyGetFloat(args, 4), z2 = ZyGetFloat(args, 5);
    float dot = z1 * z2 + (y1 * y2 + x1 * x2);
    float lengths = sqrtf(z1 * z1 + (y1 * y1 + x1 * x1)) * sqrtf(z2 * z2 + (y2 * y2 + x2 * x2));
    MathResult_Real(result, dot / lengths);
}

// In [-180, 180).
void F_AngleDifference(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float a = ZyGetFloat(args, 0);
    float b = ZyGetFloat(args, 1);
    // The inner fmodf keeps the sign of a - b, so 540 is added to make the value positive before
    // the second one. For 10 and 350: -340 + 540 = 200, and 200 - 180 = 20. A difference of
    // exactly 180 gives 720, then 0, then -180.
    MathResult_Real(result, fmodf(fmodf(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}
