// Matrix products, inversion and the builders of rotations, look-at and projections.
#include "gpu/batch.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

// Supplies the matrix arithmetic as plain functions that keep no state between calls: each works
// on the matrices its caller passes. The builders fill all sixteen elements, starting from the
// identity or from zeros, so out may be uninitialised on entry. Points are multiplied from the
// left as rows, which is why a basis vector's image is read along a row and a translation sits in
// the last one. The projections map depth to 0 to 1 and fall back to the identity where their
// formula would divide by zero.
void Matrix_Identity(Matrix* out)
{
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
}

void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b)
{
    // Element (r, c) is row r of a times column c of b. Each result is stored at once while later
    // elements still read the inputs: if out were a, m[0] would be overwritten before m[1] needs
    // it.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out->m[4 * r + c] = a->m[4 * r] * b->m[c] + a->m[4 * r + 1] * b->m[4 + c] + a->m[4 * r + 2] * b->m[8 + c] +
                                a->m[4 * r + 3] * b->m[12 + c];
}

void Matrix_MultiplySSE(Matrix* out, const Matrix* a, const Matrix* b)
{
    // Loads all of b before anything is stored, and each row of a is read before the same row of
    // out is written, so out may be a or b here. The unaligned loads are needed because Matrix
    // promises no more than float alignment.
    __m128 b0 = _mm_loadu_ps(b->m), b1 = _mm_loadu_ps(b->m + 4), b2 = _mm_loadu_ps(b->m + 8),
           b3 = _mm_loadu_ps(b->m + 12);
    for (int r = 0; r < 4; r++) {
        const float* row = a->m + 4 * r;
        // Row r of the product is the sum of b's rows weighted by the four entries of row r of a,
        // so one pass yields four columns.
        __m128 sum = _mm_mul_ps(_mm_set1_ps(row[0]), b0);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[1]), b1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[2]), b2));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[3]), b3));
        _mm_storeu_ps(out->m + 4 * r, sum);
    }
}

void Matrix_Transpose(Matrix* out, const Matrix* in)
{
    // Building in a temporary lets out and in be the same matrix.
    Matrix t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            t.m[4 * c + r] = in->m[4 * r + c];
    *out = t;
}

bool Matrix_Invert(Matrix* mat)
{
    const float* m = mat->m;
    // Collects the adjugate, the transposed cofactors, in a separate array, because m points into
    // the matrix being replaced and every term needs the original elements.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands the determinant along the first row, reusing cofactors already computed. For a
    // diagonal of 2, 4, 5, 1, inv[0] is 20, det is 40 and element 0 becomes 20 / 40 = 0.5. Nothing
    // has been written to mat yet, so the early return leaves it intact.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f)
        return false;
    float scale = 1.0f / det;
    for (int i = 0; i < 16; i++)
        mat->m[i] = inv[i] * scale;
    return true;
}

void Matrix_BuildRotationX(Matrix* out, float angle)
{
    Matrix_Identity(out);
    float c = std::cos(angle), s = std::sin(angle);
    // Row 1 is where +y goes: a quarter turn takes it to -z. In the same way the Y builder takes
    // +x to +z and the Z builder +x to -y.
    out->m[5] = c;
    out->m[6] = -s;
    out->m[9] = s;
    out->m[10] = c;
}

void Matrix_BuildRotationY(Matrix* out, float angle)
{
    Matrix_Identity(out);
    float c = std::cos(angle), s = std::sin(angle);
    out->m[0] = c;
    out->m[2] = s;
    out->m[8] = -s;
    out->m[10] = c;
}

void Matrix_BuildRotationZ(Matrix* out, float angle)
{
    Matrix_Identity(out);
    float c = std::cos(angle), s = std::sin(angle);
    out->m[0] = c;
    out->m[1] = -s;
    out->m[4] = s;
    out->m[5] = c;
}

static void Matrix_NormaliseVector(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is instead of being divided by zero, so callers can get a zero
    // vector back.
    if (length == 0.0f)
        return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

static void Matrix_Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

static float Matrix_Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Matrix_BuildRotationAxis(Matrix* out, float axis[3], float angle)
{
    // The formula holds for a unit axis only. For the same angle it turns the opposite way to the
    // three single-axis builders: about (0, 0, 1), m[1] is +sin here but -sin in
    // Matrix_BuildRotationZ.
    Matrix_NormaliseVector(axis);
    float x = axis[0], y = axis[1], z = axis[2];
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = t * x * x + c;
    out->m[1] = t * x * y + s * z;
    out->m[2] = t * x * z - s * y;
    out->m[4] = t * x * y - s * z;
    out->m[5] = t * y * y + c;
    out->m[6] = t * y * z + s * x;
    out->m[8] = t * x * z + s * y;
    out->m[9] = t * y * z - s * x;
    out->m[10] = t * z * z + c;
    out->m[15] = 1.0f;
}

void Matrix_BuildLookAt(Matrix* out, const float eye[3], const float target[3], const float up[3])
{
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Matrix_NormaliseVector(f);
    float s[3], u[3];
    // The order of the operands sets the handedness: up × forward gives +x for up +y and forward
    // +z. If up is parallel to the view direction the product is zero, and the first two columns
    // stay zero.
    Matrix_Cross(s, up, f);
    Matrix_NormaliseVector(s);
    Matrix_Cross(u, f, s);
    Matrix_NormaliseVector(u);
    float* m = out->m;
    // The camera axes go into columns, so multiplying a point by the matrix takes its dot product
    // with each axis. The last row then moves the eye to the origin: for an eye at (0, 0, -10)
    // looking at the origin, m[14] is 10, and the origin lands 10 units ahead.
    m[0] = s[0], m[1] = u[0], m[2] = f[0], m[3] = 0.0f;
    m[4] = s[1], m[5] = u[1], m[6] = f[1], m[7] = 0.0f;
    m[8] = s[2], m[9] = u[2], m[10] = f[2], m[11] = 0.0f;
    m[12] = -Matrix_Dot(s, eye), m[13] = -Matrix_Dot(u, eye), m[14] = -Matrix_Dot(f, eye), m[15] = 1.0f;
}

// The perspective form shared by both builders: m0 and m5 given, depth from near and far.
static void Matrix_Perspective(Matrix* out, float m0, float m5, float zNear, float zFar)
{
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = m0;
    out->m[5] = m5;
    // The 1 in m[11] copies z into w, so the later divide by w shrinks distant things. With near 1
    // and far 101, m[10] is 1.01 and m[14] is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 =
    // 1. Callers must rule out equal planes first.
    out->m[10] = zFar / (zFar - zNear);
    out->m[11] = 1.0f;
    out->m[14] = -zNear * zFar / (zFar - zNear);
}

void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float zNear, float zFar)
{
    if (fov == 0.0f || aspect == 0.0f || zNear == zFar)
        return Matrix_Identity(out);
    // The angle is the vertical one, in radians, and aspect is width over height. A right angle
    // with aspect 2 gives h = 1, so m[5] is 1 and m[0] is 0.5.
    float h = 1.0f / std::tan(fov * 0.5f);
    Matrix_Perspective(out, h / aspect, h, zNear, zFar);
}

void Matrix_BuildPerspective(Matrix* out, float width, float height, float zNear, float zFar)
{
    if (width == 0.0f || height == 0.0f || zNear == zFar)
        return Matrix_Identity(out);
    // Width and height are measured on the near plane: with width 4 and near 2, m[0] is 1, so x =
    // 2 at z = 2 lands on the edge, 2 / 2 = 1.
    Matrix_Perspective(out, 2.0f * zNear / width, 2.0f * zNear / height, zNear, zFar);
}

void Matrix_BuildOrtho(Matrix* out, float width, float height, float zNear, float zFar)
{
    if (width == 0.0f || height == 0.0f || zNear == zFar)
        return Matrix_Identity(out);
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = 2.0f / width;
    out->m[5] = 2.0f / height;
    // Depth is linear here, and w stays 1. With near 1 and far 101 the terms are 0.01 and -0.01,
    // so z = 1 gives 0 and z = 101 gives 1.
    out->m[10] = 1.0f / (zFar - zNear);
    out->m[14] = zNear / (zNear - zFar);
    out->m[15] = 1.0f;
}

void Matrix_BuildTranslation(Matrix* out, float x, float y, float z)
{
    Matrix_Identity(out);
    out->m[12] = x;
    out->m[13] = y;
    out->m[14] = z;
}

void Matrix_BuildScaling(Matrix* out, float x, float y, float z)
{
    // Order matters when this is combined with a translation: scaling by 2 and then moving by 10
    // takes x = 3 to 16, the other order takes it to 26.
    Matrix_Identity(out);
    out->m[0] = x;
    out->m[5] = y;
    out->m[10] = z;
}
