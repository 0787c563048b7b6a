// 4 × 4 matrices: row-major, row vectors (p × M), left-handed, translation in elements 12 to 14.
#pragma once

struct Matrix {
    float m[16];
};

// π/180 as the 32-bit float the angle conversions use.
constexpr float DEG_TO_RAD = 0.017453292f;

void Matrix_Identity(Matrix* out);
// out = A × B: A is applied first. out must not alias A or B.
void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b);
// The same product computed four columns at a time.
void Matrix_MultiplySSE(Matrix* out, const Matrix* a, const Matrix* b);
void Matrix_Transpose(Matrix* out, const Matrix* in);
// Replaces M by its inverse; false, M unchanged, when the determinant is exactly 0.
bool Matrix_Invert(Matrix* m);
// Angles in radians.
void Matrix_BuildRotationX(Matrix* out, float angle);
void Matrix_BuildRotationY(Matrix* out, float angle);
void Matrix_BuildRotationZ(Matrix* out, float angle);
// Normalises the axis in place.
void Matrix_BuildRotationAxis(Matrix* out, float axis[3], float angle);
void Matrix_BuildLookAt(Matrix* out, const float eye[3], const float target[3], const float up[3]);
void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float zNear, float zFar);
void Matrix_BuildPerspective(Matrix* out, float width, float height, float zNear, float zFar);
void Matrix_BuildOrtho(Matrix* out, float width, float height, float zNear, float zFar);
void Matrix_BuildTranslation(Matrix* out, float x, float y, float z);
void Matrix_BuildScaling(Matrix* out, float x, float y, float z);
