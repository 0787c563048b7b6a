// The transform state: view, projection and world matrices with their products, the room view area,
// the visible rectangles, the 2-D depth, the 3-D mode and the world matrix stack.
#pragma once
#include <cstdint>

#include "gpu/matrix.h"

enum MatrixIndex : int32_t {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
    MATRIX_COUNT = 5,
};

constexpr int32_t WORLD_STACK_SIZE = 51;

struct TransformState {
    Matrix matrices[MATRIX_COUNT]; // consecutive: uploaded together to the shaders
    uint32_t generation;           // moves on every matrix change
    float viewArea[5];             // x, y, width, height, angle
    int32_t visible[4];            // left, top, right, bottom
    int32_t worldVisible[4];       // the visible rectangle through the inverse world matrix
    bool mode3D;
    bool directProjection;
    float flipSign;                // +1 drawing to the window, -1 into a surface
    float depth;                   // z of 2-D vertices
    Matrix worldStack[WORLD_STACK_SIZE];
    int32_t worldStackTop;         // -1 when empty
};

extern TransformState g_Transform;
// Set when a view's area or port, the view or the world changed: the world visible rectangle is
// recomputed before culling.
extern bool g_VisibleRectDirty;

// Identity matrices, 2-D mode, flip +1, depth 0, empty world stack.
void Transform_Reset();

void Graphics_GetMatrix(int32_t index, Matrix* out);
// Index 0, 1 or 2; nothing before graphics start-up.
void Graphics_SetMatrix(int32_t index, const Matrix* matrix);
// Sets the given ones (null: left alone) in the order world, view, projection.
void Graphics_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection);

void Graphics_SetViewArea(float x, float y, float width, float height, float angle);
void Graphics_SetVisibleRect(float x, float y, float width, float height, float angle);
void Graphics_MarkVisibleRectDirty();
void Graphics_UpdateVisibleRect();
// The visible rectangle (left, top, right, bottom) and the world one, brought up to date.
void Graphics_VisibleRect(int32_t out[4]);
void Graphics_WorldVisibleRect(int32_t out[4]);
bool Graphics_3DMode();
// The view area turns: |angle| ≥ 0.001.
bool Graphics_ViewRotated();
void Graphics_SetDepth(float z);
float Graphics_GetDepth();
bool Graphics_Set3DMode(bool on);
void Graphics_SetPerspective(bool on);
void Graphics_SetFlipSign(float sign);

void Graphics_WorldIdentity();
void Graphics_WorldTranslation(float x, float y, float z);
void Graphics_WorldScaling(float x, float y, float z);
void Graphics_WorldRotationX(float angle);
void Graphics_WorldRotationY(float angle);
void Graphics_WorldRotationZ(float angle);
void Graphics_WorldRotationAxis(float x, float y, float z, float angle);
// world = world × the new matrix.
void Graphics_WorldAddTranslation(float x, float y, float z);
void Graphics_WorldAddScaling(float x, float y, float z);
void Graphics_WorldAddRotationX(float angle);
void Graphics_WorldAddRotationY(float angle);
void Graphics_WorldAddRotationZ(float angle);
void Graphics_WorldAddRotationAxis(float x, float y, float z, float angle);
void Graphics_SetViewLookAt(const float eye[3], const float target[3], const float up[3]);
void Graphics_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void Graphics_SetProjectionPerspective(float x, float y, float width, float height, float angle);
void Graphics_SetProjectionFov(const float eye[3], const float target[3], const float up[3], float fov, float aspect,
    float zNear, float zFar);
void Graphics_WorldTransformPoint(float* x, float* y, float* z);

void Graphics_WorldStackClear();
bool Graphics_WorldStackIsEmpty();
bool Graphics_WorldStackPush();
bool Graphics_WorldStackPop();
void Graphics_WorldStackTop();
void Graphics_WorldStackDiscard();
