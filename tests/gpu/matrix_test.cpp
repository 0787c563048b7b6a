// The matrix builders and products: row vectors, product order, rotation sense, degenerate builds,
// inversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "gpu/batch.h"

namespace {

// Multiplies the point as a row vector with w = 1: elements 0–3, 4–7 and 8–11 are the images of
// the x, y and z axes, and 12–14 hold the translation. The fourth column is ignored and nothing is
// divided by w, so the helper suits only matrices without perspective.
void Transform(const Matrix& m, float x, float y, float z, float out[3])
{
    for (int c = 0; c < 3; c++)
        out[c] = x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + m.m[12 + c];
}

// The diagonal sits at 0, 5, 10 and 15, the multiples of 5. The comparison is exact, so a
// degenerate build must yield precise ones and zeros.
bool IsIdentity(const Matrix& m)
{
    for (int i = 0; i < 16; i++)
        if (m.m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

TEST(Matrix, ProductAppliesTheLeftMatrixFirst)
{
    Matrix translate, scale, ab, ba, sse;
    Matrix_BuildTranslation(&translate, 1.0f, 0.0f, 0.0f);
    Matrix_BuildScaling(&scale, 2.0f, 3.0f, 4.0f);
    // With row vectors the left factor acts first: (1, 1, 0) is moved to (2, 1, 0), then scaled to
    // (4, 3, 0).
    Matrix_Multiply(&ab, &translate, &scale);
    Matrix_Multiply(&ba, &scale, &translate);
    float p[3];
    Transform(ab, 1.0f, 1.0f, 0.0f, p);
    EXPECT_FLOAT_EQ(p[0], 4.0f); // (1 + 1) × 2
    EXPECT_FLOAT_EQ(p[1], 3.0f);
    Transform(ba, 1.0f, 1.0f, 0.0f, p);
    EXPECT_FLOAT_EQ(p[0], 3.0f); // 1 × 2 + 1
    // The SSE product has to agree with the plain one element by element, so both share the same
    // factor order.
    Matrix_MultiplySSE(&sse, &translate, &scale);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(sse.m[i], ab.m[i]) << i;
}

TEST(Matrix, TransposeSwapsRowsAndColumnsEvenInPlace)
{
    Matrix m, t;
    for (int i = 0; i < 16; i++)
        m.m[i] = float(i);
    Matrix_Transpose(&t, &m);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(t.m[4 * r + c], float(4 * c + r)) << r << "," << c;
    // Source and destination are the same object here. An implementation that wrote elements
    // before reading their mirror partners would lose half of them; transposing twice must bring
    // back the original bytes.
    Matrix_Transpose(&t, &t);
    EXPECT_EQ(std::memcmp(&t, &m, sizeof m), 0);
}

TEST(Matrix, BuildersFollowRowVectorsAndDegenerateArgumentsGiveTheIdentity)
{
    // The cosine of this float angle is not exactly zero, which is why the transformed points are
    // compared with a tolerance.
    const float quarter = 90.0f * DEG_TO_RAD;
    struct Case {
        const char* name;
        std::function<void(Matrix*)> build;
        bool identity;
        float in[3];
        float out[3];
    };
    // Identity rows leave both points empty, as they are never transformed. In the ortho row, 320
    // × 2 / 640 and 240 × 2 / 480 both give 1, and z = 1 lies on the near plane, which maps to 0.
    const Case cases[] = {
        // x' = x·cos + y·sin, y' = -x·sin + y·cos
        {"rotation z of (1, 0)", [&](Matrix* m) { Matrix_BuildRotationZ(m, quarter); }, false, {1, 0, 0}, {0, -1, 0}},
        {"rotation z of (0, 1)", [&](Matrix* m) { Matrix_BuildRotationZ(m, quarter); }, false, {0, 1, 0}, {1, 0, 0}},
        {"rotation x of (0, 1, 0)", [&](Matrix* m) { Matrix_BuildRotationX(m, quarter); }, false, {0, 1, 0}, {0, 0, -1}},
        {"rotation y of (1, 0, 0)", [&](Matrix* m) { Matrix_BuildRotationY(m, quarter); }, false, {1, 0, 0}, {0, 0, 1}},
        {"ortho maps the width to 2", [](Matrix* m) { Matrix_BuildOrtho(m, 640, 480, 1, 100); }, false, {320, 240, 1},
            {1, 1, 0}},
        {"ortho of zero width", [](Matrix* m) { Matrix_BuildOrtho(m, 0, 480, 1, 100); }, true, {}, {}},
        {"ortho of zero height", [](Matrix* m) { Matrix_BuildOrtho(m, 640, 0, 1, 100); }, true, {}, {}},
        {"ortho with near = far", [](Matrix* m) { Matrix_BuildOrtho(m, 640, 480, 5, 5); }, true, {}, {}},
        {"perspective of zero width", [](Matrix* m) { Matrix_BuildPerspective(m, 0, 1, 1, 100); }, true, {}, {}},
        {"perspective with near = far", [](Matrix* m) { Matrix_BuildPerspective(m, 1, 1, 7, 7); }, true, {}, {}},
        {"fov 0", [](Matrix* m) { Matrix_BuildPerspectiveFov(m, 0, 1, 1, 100); }, true, {}, {}},
        {"aspect 0", [](Matrix* m) { Matrix_BuildPerspectiveFov(m, 1, 0, 1, 100); }, true, {}, {}},
        {"fov with near = far", [](Matrix* m) { Matrix_BuildPerspectiveFov(m, 1, 1, 3, 3); }, true, {}, {}},
        {"look-at puts the eye at the origin", [](Matrix* m) {
             const float eye[3] = {10, 20, -5}, target[3] = {10, 20, 0}, up[3] = {0, 1, 0};
             Matrix_BuildLookAt(m, eye, target, up);
         }, false, {10, 20, -5}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Matrix m;
        // Fills every element with a huge value, so an element that a builder leaves unwritten
        // fails the checks instead of passing by luck.
        std::memset(m.m, 0x7F, sizeof m.m);
        c.build(&m);
        // Checked in both directions: a regular build that fell back to the identity fails here
        // too.
        EXPECT_EQ(IsIdentity(m), c.identity) << c.name;
        if (c.identity)
            continue;
        float p[3];
        Transform(m, c.in[0], c.in[1], c.in[2], p);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(p[i], c.out[i], 1e-5f) << c.name << " component " << i;
    }
}

TEST(Matrix, AxisRotationNormalisesTheCallersAxis)
{
    float axis[3] = {0, 0, 5};
    Matrix axisMatrix, z;
    Matrix_BuildRotationAxis(&axisMatrix, axis, 0.5f);
    // The angle is negated because the axis builder turns in the opposite sense to the z builder.
    Matrix_BuildRotationZ(&z, -0.5f);
    // The axis of length 5 is normalised in the caller's own array, so callers see their vector
    // changed.
    EXPECT_FLOAT_EQ(axis[2], 1.0f);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(axisMatrix.m[i], z.m[i], 1e-6f) << i;
}

TEST(Matrix, InvertGivesTheInverseOrLeavesASingularMatrix)
{
    Matrix m, rotation, scale, inverse, product;
    Matrix_BuildRotationZ(&rotation, 0.3f);
    Matrix_BuildScaling(&scale, 2.0f, 4.0f, 0.5f);
    Matrix_Multiply(&m, &rotation, &scale);
    // Adds a translation along x, so the inverse has to undo the fourth row as well as the
    // rotation and scaling.
    m.m[12] = 7.0f;
    inverse = m;
    ASSERT_TRUE(Matrix_Invert(&inverse));
    Matrix_Multiply(&product, &m, &inverse);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(product.m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;

    Matrix singular = m;
    for (int c = 0; c < 4; c++)
        singular.m[4 + c] = 0.0f; // a zero row
    // Kept to show that a failed inversion, which works in place, leaves its argument unchanged to
    // the last byte.
    Matrix before = singular;
    EXPECT_FALSE(Matrix_Invert(&singular));
    EXPECT_EQ(std::memcmp(&before, &singular, sizeof before), 0);
}

} // namespace
