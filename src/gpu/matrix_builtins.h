// The scripts' matrix builtins, their matrix stack and the frustum of a view-projection matrix.
#pragma once
#include <cstdint>

#include "gpu/batch.h"

constexpr int32_t MATRIX_STACK_SIZE = 51;

struct MatrixStack {
    Matrix entries[MATRIX_STACK_SIZE];
    int32_t top;
};

extern MatrixStack g_MatrixStack;

// Planes (a, b, c, d) left, right, top, bottom, near, far.
struct Frustum {
    float planes[6][4];
};

extern Frustum g_Frustum;

void Frustum_FromMatrix(const Matrix* m);
bool Frustum_TestSphere(float x, float y, float z, float radius);

// Base identity, top 0.
void MatrixStack_Clear();
